// The compiler's two reporters of source problems. Each diagnostic is one line on standard
// output: "Error line %d: " or "Fatal Error line %d: ", the message, a line feed. The line is
// the lexer's current line count.
#pragma once

#include "support/checked.h"

// 1 once any ordinary error was reported: the exit status, and whether the game file is kept.
extern int errorflag;

// Reports an ordinary error and returns; compilation goes on.
void compile_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports a fatal error and ends the program with exit status 1.
[[noreturn]] void compile_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Internal consistency check of the compiler: reports the expression and the source line.
#define UMC_CHECK(expression) \
  ((expression) ? static_cast<void>(0) : report_assertion(#expression, "umc", __LINE__))
