#include "compiler/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "compiler/lexer.h"

int errorflag = 0;

namespace {

void report(const char* kind, const char* format, std::va_list args) {
  std::printf("%s line %d: ", kind, lineno);
  std::vprintf(format, args);
  std::putchar('\n');
}

}  // namespace

void compile_error(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  report("Error", format, args);
  va_end(args);
  errorflag = 1;
}

void compile_fatal(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  report("Fatal Error", format, args);
  va_end(args);
  std::exit(1);
}
