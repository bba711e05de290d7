// What the fuzzing harnesses share: running a piece of the kit's code in the harness's own
// process, where it may end the program (a fatal message, the end of the input at a prompt),
// and handing it bytes as a file.
//
// The harnesses link the kit's libraries and call them as the programs do. Every way those
// libraries end the program goes through end_program (support/checked.h); here that throws
// ProgramEnded, which unwinds to run_guarded, so one input's run ends and the next begins in a
// clean state. The messages the kit writes on standard error are thrown away (the sanitizers
// and libFuzzer write their reports straight to the file descriptor and are not affected).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace umvir_fuzz {

// The exception that end_program throws in a harness.
struct ProgramEnded {
  int status;
};

// What became of a guarded run.
struct Ending {
  bool ended = false;  // the code ended the program (else the body returned)
  int status = 0;      // the status it ended with
};

// Runs body; a call of end_program inside it ends the body instead of the process. The fatal
// hooks (cleanup, flush) are cleared afterwards, as a new process would have them.
Ending run_guarded(const std::function<void()>& body);

// Standard error's messages, written since the last call of take_messages, and cleared.
std::string take_messages();

// A file holding the given bytes, for the kit's routines that take a file name: an anonymous
// memory file, named by its /proc/self/fd path. Removed with the object.
class MemoryFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes);
  explicit MemoryFile(std::string_view bytes);
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

  const std::string& path() const { return path_; }
  // The file's whole content now.
  std::string bytes() const;

 private:
  int fd_ = -1;
  std::string path_;
};

// A stream that keeps what is written to it in text (an open_memstream). Closed with the
// object; text holds everything written once flush or the destructor has run.
class StringStream {
 public:
  StringStream();
  StringStream(const StringStream&) = delete;
  StringStream& operator=(const StringStream&) = delete;
  ~StringStream();

  std::FILE* get() const { return stream_; }
  // Everything written so far.
  std::string text();

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_ = nullptr;
};

// Reports a broken property and aborts, so that libFuzzer records the input as a crash.
[[noreturn]] void property_failed(const char* what, std::string_view detail = {});

// Ends the input in two at the first occurrence of the separator (the whole input and an empty
// second part when there is none): harnesses whose input is a pair of files.
std::pair<std::string_view, std::string_view> split_input(std::string_view input, std::string_view separator);

}  // namespace umvir_fuzz
