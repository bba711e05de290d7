// How deeply a source may nest, and the stack the compiler needs for it.
//
// The parser is recursive where the grammar nests, except for blocks directly inside blocks,
// `else if` chains, runs of prefix operators and the operators of the binary levels, which it
// follows with counters and lists. Every remaining recursion either appends code (a statement
// inside `if`, `while` or `do`; a call argument; the operand of `random` or `object`), so a
// method within the size limit cannot nest that way more than max_method_size levels deep, or
// opens a parenthesis, which has a limit of its own. umc runs the parser on a stack sized for
// the deepest nesting within both limits that the source is long enough to hold; whatever goes
// deeper than the stack it got is a fatal error, never a crash.
#pragma once

#include <cstddef>

// Parentheses open at once: one more is the fatal error "Parentheses nested too deeply".
inline constexpr int max_open_parentheses = 100000;

// The stack size umc asks for to compile a source of the given length: enough for the deepest
// nesting that so many bytes can hold within the limits.
std::size_t compiler_stack_size(std::size_t source_bytes);

// Ends compilation with the fatal error "Nesting too deep for the available stack" when the
// stack the compiler runs on is nearly used up. Called on entry to the statement and unary
// routines, through one of which every recursion of the parser passes.
void check_stack();
