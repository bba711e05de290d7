/*
 * Ends the program when a checked operation fails, keeping earlier output ahead of the message.
 * fatal() flushes, prints, runs the cleanup and leaves through end_program(); a failed assertion
 * takes the same path without the cleanup. The hooks are shared globals, and the flush and cleanup
 * hooks are cleared before they run, so each installation serves once.
 */
#include "support/checked.h"

#include <cstdarg>
#include <cstdlib>

namespace {
void (*fatal_cleanup)() = nullptr;
void (*fatal_flush)() = nullptr;
char fatal_text[512] = "";
void (*program_end)(int status) = nullptr;

// Everything printed so far goes out before the message.
void flush_output() {
  if (fatal_flush != nullptr) {
    void (*flush)() = fatal_flush;
    fatal_flush = nullptr;  // a failure inside the flush must not loop
    flush();
  }
  // Comes after the hook, which may just have put its text into stdout's buffer.
  std::fflush(stdout);
}
}  // namespace

void set_fatal_cleanup(void (*cleanup)()) { fatal_cleanup = cleanup; }

void set_fatal_flush(void (*flush)()) { fatal_flush = flush; }

const char* fatal_message() { return fatal_text; }

void set_program_end(void (*end)(int status)) { program_end = end; }

void end_program(int status) {
  if (program_end != nullptr) program_end(status);
  std::exit(status);
}

void fatal(const char* format, ...) {
  flush_output();
  std::va_list args;
  va_start(args, format);
  // vfprintf uses up args, so the second formatting needs its own copy.
  std::va_list copy;
  va_copy(copy, args);
  std::vfprintf(stderr, format, args);
  // Filled before the cleanup runs, since the cleanup may read it through fatal_message().
  std::vsnprintf(fatal_text, sizeof fatal_text, format, copy);
  va_end(copy);
  va_end(args);
  std::fputc('\n', stderr);
  if (fatal_cleanup != nullptr) {
    void (*cleanup)() = fatal_cleanup;
    fatal_cleanup = nullptr;  // a failure inside the cleanup must not loop
    cleanup();
  }
  end_program(1);
}

void* checked_alloc(std::size_t size) {
  // malloc(0) may or may not return null; choosing null here makes the refusal uniform.
  void* block = size == 0 ? nullptr : std::malloc(size);
  if (block == nullptr) fatal("ERROR - Can't allocate %zu bytes of memory", size);
  return block;
}

void report_assertion(const char* expression, const char* module, unsigned line) {
  flush_output();
  std::fprintf(stderr, "Assertion failure: '%s' on line %u in file '%s'\n", expression, line, module);
  end_program(1);
}

std::FILE* checked_fopen(const char* name, const char* mode) {
  std::FILE* stream = std::fopen(name, mode);
  if (stream == nullptr) fatal("ERROR - Can't open file %s in mode %s", name, mode);
  return stream;
}
