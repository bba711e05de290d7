// The compiler's two reporters of source problems. Each diagnostic is one line on the message
// stream: "Error line %d: " or "Fatal Error line %d: ", the message, a line feed. The line is
// given by the caller (the line the scan has reached), and so is the file: for a line of an
// included file, the line number is followed by ` in "FILE"`.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "support/checked.h"

class Diagnostics {
 public:
  explicit Diagnostics(std::FILE* messages) : messages_(messages) {}

  // Reports an ordinary error and returns; compilation goes on.
  void error(int line, const char* file, const char* format, std::va_list args);
  // Reports a fatal error and ends the program with exit status 1.
  [[noreturn]] void fatal(int line, const char* file, const char* format, std::va_list args);

  // True once any ordinary error was reported: the exit status, and whether the game file is kept.
  bool failed() const { return failed_; }

 private:
  void report(const char* kind, int line, const char* file, const char* format, std::va_list args);

  std::FILE* messages_;
  bool failed_ = false;
};

// Internal consistency check of the compiler: reports the expression and the source line.
#define UMC_CHECK(expression) \
  ((expression) ? static_cast<void>(0) : report_assertion(#expression, "umc", __LINE__))
