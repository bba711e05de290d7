#include "compiler/diagnostics.h"

#include <cstdlib>

void Diagnostics::report(const char* kind, int line, const char* format, std::va_list args) {
  std::fprintf(messages_, "%s line %d: ", kind, line);
  std::vfprintf(messages_, format, args);
  std::fputc('\n', messages_);
}

void Diagnostics::error(int line, const char* format, std::va_list args) {
  report("Error", line, format, args);
  failed_ = true;
}

void Diagnostics::fatal(int line, const char* format, std::va_list args) {
  report("Fatal Error", line, format, args);
  std::exit(1);
}
