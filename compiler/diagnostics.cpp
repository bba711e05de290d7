/*
 * Both reporters format through report, which writes one complete line; error then sets the
 * failure flag and returns, while fatal ends the program without setting it.
 */
#include "compiler/diagnostics.h"

#include "support/checked.h"

void Diagnostics::report(const char* kind, int line, const char* file, const char* format, std::va_list args) {
  if (file != nullptr) {
    std::fprintf(messages_, "%s line %d in \"%s\": ", kind, line, file);
  } else {
    std::fprintf(messages_, "%s line %d: ", kind, line);
  }
  // This uses up args: the caller's list is indeterminate afterwards and must not be read again.
  std::vfprintf(messages_, format, args);
  std::fputc('\n', messages_);
}

void Diagnostics::error(int line, const char* file, const char* format, std::va_list args) {
  report("Error", line, file, format, args);
  failed_ = true;
}

void Diagnostics::fatal(int line, const char* file, const char* format, std::va_list args) {
  report("Fatal Error", line, file, format, args);
  end_program(1);
}
