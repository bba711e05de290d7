// A guard for recursive routines (parsers, the virtual machine's nested calls): tells when the
// stack the caller runs on is close to its end, so that deep nesting in an input file ends with
// an orderly message instead of a crash, whatever stack size the user's shell allows.
#pragma once

#include <cstddef>

// Records the current frame as the base of a stack of the given size in bytes (a thread's own
// stack, sized by its creator, or what the main thread may count on of its own), before the
// guarded routines run on it.
void note_stack_base(std::size_t size);

// True when less than a safety margin of the noted stack remains below the caller.
// Before a base has been noted it is always false.
bool stack_nearly_full();
