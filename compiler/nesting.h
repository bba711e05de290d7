// How deeply a source may nest, the stack the compiler needs for it, and the parser's record
// of the constructs open at the moment.
//
// The parser is recursive where the grammar nests, except for blocks directly inside blocks,
// `else if` chains, runs of prefix operators and the operators of the binary levels, which it
// follows with counters and lists. Every remaining recursion either appends code (a statement
// inside `if`, `while` or `do`; a call argument; the operand of `random` or `object`), so a
// method within the size limit cannot nest that way more than max_method_code levels deep, or
// opens a parenthesis, which has a limit of its own. umc runs the parser on a stack sized for
// the deepest nesting within both limits that the source is long enough to hold; whatever goes
// deeper than the stack it got is a fatal error, never a crash.
#pragma once

#include <cstddef>
#include <vector>

#include "format/opcodes.h"
#include "support/stack_guard.h"

struct Compiler;
struct BinaryOperator;  // the expression compiler's table of binary operators

// Parentheses open at once: one more is the fatal error "Parentheses nested too deeply".
inline constexpr int max_open_parentheses = 100000;

// The constructs open in the expression and statement being compiled, innermost last. Each
// routine that pushes onto a list takes off again what it pushed.
struct Nesting {
  // The stack the parser runs on; until it is set, nothing is guarded.
  StackGuard stack;
  // The size asked for that stack, and the bytes of source it must serve: the main file's,
  // and every included file's once it is read.
  std::size_t stack_request = 0;
  std::size_t source_bytes = 0;
  int open_parentheses = 0;
  // The prefix operators "-" and "not" read but not yet applied.
  std::vector<Op> pending_prefixes;
  // The binary operators whose right operand is being read.
  std::vector<const BinaryOperator*> pending_operators;
  // The JMPs at the ends of the then-branches of the `if` chains being compiled; each jumps to
  // the end of its whole chain.
  std::vector<int> pending_chain_jumps;
};

// The stack size umc asks for to compile a source of the given length: enough for the deepest
// nesting that so many bytes can hold within the limits.
std::size_t compiler_stack_size(std::size_t source_bytes);

// The fatal error "Nesting too deep for the available stack", for check_stack (compiler.h):
// called on entry to the statement and unary routines, through one of which every recursion of
// the parser passes, it ends compilation so when the stack the compiler runs on is nearly used
// up.
[[noreturn]] void nesting_too_deep(Compiler& compiler);
