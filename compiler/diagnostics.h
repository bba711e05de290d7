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

// Counts one level of a recursive parse routine for as long as it lives. Nesting beyond
// max_nesting levels, or deep enough to near the end of the program's own stack, is a fatal
// error with the given message rather than a crash.
class NestingGuard {
 public:
  static constexpr int max_nesting = 2000;
  NestingGuard(int& depth, const char* message);
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};
