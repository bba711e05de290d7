#include "compiler/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "compiler/lexer.h"

int errorflag = 0;

void compile_error(const char* format, ...) {
  std::printf("Error line %d: ", lineno);
  std::va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::putchar('\n');
  errorflag = 1;
}

void compile_fatal(const char* format, ...) {
  std::printf("Fatal Error line %d: ", lineno);
  std::va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::putchar('\n');
  std::exit(1);
}
