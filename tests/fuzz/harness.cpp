/*
 * Lets code that would end the process run repeatedly inside one, with its messages captured. A
 * static object points stderr at an in-memory sink and installs a handler that throws; run_guarded
 * catches that exception and reports its status. The captured text is shared by all runs, so
 * callers empty it with take_messages between runs to keep their messages apart.
 */
#include "tests/fuzz/harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "support/checked.h"

namespace umvir_fuzz {

namespace {

[[noreturn]] void throw_program_end(int status) { throw ProgramEnded{status}; }

// The kit's standard error: the messages of one run, kept until taken. Set up before the
// first input runs (a static object's constructor), for every harness that links this file.
struct QuietErrors {
  std::string text;
  std::FILE* stream = nullptr;

  // Reports the full size as written, because a smaller count would put the stream into its error
  // state.
  static ssize_t keep(void* errors, const char* bytes, std::size_t size) {
    static_cast<QuietErrors*>(errors)->text.append(bytes, size);
    return static_cast<ssize_t>(size);
  }

  QuietErrors() {
    cookie_io_functions_t io{};
    io.write = keep;
    stream = fopencookie(this, "w", io);
    if (stream == nullptr) std::abort();
    stderr = stream;  // the kit's messages only: the sanitizers write to descriptor 2 directly
    set_program_end(throw_program_end);
  }
};

QuietErrors& quiet_errors() {
  static QuietErrors errors;
  return errors;
}

// Forces construction during static initialization; otherwise the redirection would wait for the
// first take_messages call.
[[maybe_unused]] QuietErrors& installed = quiet_errors();

}  // namespace

Ending run_guarded(const std::function<void()>& body) {
  Ending ending;
  try {
    body();
  } catch (const ProgramEnded& end) {
    ending.ended = true;
    ending.status = end.status;
  }
  // Reached after a normal return and after a caught end alike, so hooks set by one body don't
  // carry over into the next.
  set_fatal_cleanup(nullptr);
  set_fatal_flush(nullptr);
  return ending;
}

std::string take_messages() {
  QuietErrors& errors = quiet_errors();
  // The stream buffers, so unflushed messages would be missing here and show up in a later call.
  std::fflush(errors.stream);
  std::string text = std::move(errors.text);
  errors.text.clear();
  return text;
}

MemoryFile::MemoryFile(std::span<const std::uint8_t> bytes) {
  fd_ = memfd_create("umvir-fuzz", 0);
  if (fd_ < 0) std::abort();
  std::size_t done = 0;
  // A write may be partial: if 4096 of 10000 bytes go, the next pass sends 5904 from offset 4096.
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::MemoryFile(std::string_view bytes)
    : MemoryFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {}

MemoryFile::~MemoryFile() { close(fd_); }

std::string MemoryFile::bytes() const {
  std::string text;
  char buffer[1 << 14];
  off_t at = 0;
  ssize_t n;
  // Reads from explicit offsets, since the constructor's writes left the descriptor's own position
  // at the end.
  while ((n = pread(fd_, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

StringStream::StringStream() {
  stream_ = open_memstream(&buffer_, &size_);
  if (stream_ == nullptr) std::abort();
}

StringStream::~StringStream() {
  // Closing comes first because it flushes and may still reallocate the buffer, which the caller
  // must free.
  std::fclose(stream_);
  std::free(buffer_);
}

std::string StringStream::text() {
  std::fflush(stream_);
  return std::string(buffer_, size_);
}

void property_failed(const char* what, std::string_view detail) {
  // Straight to descriptor 2: the kit's stderr stream is the harness's sink.
  std::string text = std::string("property failed: ") + what + "\n";
  if (!detail.empty()) text.append(detail).append("\n");
  [[maybe_unused]] ssize_t n = write(2, text.data(), text.size());
  std::abort();
}

std::pair<std::string_view, std::string_view> split_input(std::string_view input, std::string_view separator) {
  std::size_t at = input.find(separator);
  if (at == std::string_view::npos) return {input, {}};
  // With separator "--", "ab--c--d" gives "ab" and "c--d"; both views point into the input, which
  // must outlive them.
  return {input.substr(0, at), input.substr(at + separator.size())};
}

}  // namespace umvir_fuzz
