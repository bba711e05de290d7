#include "compiler/nesting.h"

#include "compiler/compiler.h"
#include "format/gamefile.h"

namespace {

// Stack bytes that one level of each kind of recursion takes at most, measured on each kind of
// build with some room to spare: a parenthesis (from one unary routine through the expression
// inside to the next), and a level that appends code (a call argument, the operand of `random`
// or `object`, a statement inside `if`, `while` or `do`). Unoptimised and sanitized frames are
// many times larger than optimised ones: there every access to the compiler object through a
// reference is checked and spilled. Clang's optimised sanitized frames (the tests' build) take
// about 480 bytes a parenthesis and 830 a level; g++'s about 1900 and 2300.
#if defined(UMVIR_SANITIZED) && defined(__OPTIMIZE__) && defined(__clang__)
constexpr std::size_t parenthesis_bytes = 640;
constexpr std::size_t code_level_bytes = 1024;
#elif defined(UMVIR_SANITIZED) || !defined(__OPTIMIZE__)
constexpr std::size_t parenthesis_bytes = 2816;
constexpr std::size_t code_level_bytes = 4096;
#else
constexpr std::size_t parenthesis_bytes = 256;
constexpr std::size_t code_level_bytes = 384;
#endif

}  // namespace

std::size_t compiler_stack_size(std::size_t source_bytes) {
  // A parenthesis takes one byte of source, a level that appends code at least four (the
  // shortest is a call such as "x f " before its argument): no byte of source costs more stack
  // than one parenthesis does. The assertion asks it of three bytes, to spare.
  static_assert(code_level_bytes <= 3 * parenthesis_bytes);
  constexpr std::size_t deepest = static_cast<std::size_t>(max_open_parentheses) * parenthesis_bytes +
                                  static_cast<std::size_t>(max_method_code) * code_level_bytes;
  std::size_t needed = source_bytes < deepest / parenthesis_bytes ? source_bytes * parenthesis_bytes : deepest;
  // The stack guard keeps a quarter of the stack in reserve; a megabyte more for the rest.
  return needed / 3 * 4 + (1u << 20);
}

void nesting_too_deep(Compiler& compiler) { compiler.fatal("Nesting too deep for the available stack"); }
