// A guard for recursive routines (parsers, the virtual machine's nested calls): tells when the
// program's own stack is close to its limit, so that deep nesting in an input file ends with an
// orderly message instead of a crash, whatever stack size the user's shell allows.
#pragma once

// Records the current frame as the base of the stack; called once from main.
void note_stack_base();

// True when less than a safety margin of the stack's size limit remains below the caller.
// Before note_stack_base has been called it is always false.
bool stack_nearly_full();
