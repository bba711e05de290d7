/*
 * Gets the instructions of one method as text by decoding the game file in a forked child. The
 * child passes a MethodCode visitor through the decoder and writes the collected lines, or a
 * reason for failing, to its standard error, which is the write end of a pipe. The parent reads
 * the pipe to its end and then waits for the child, whose exit status tells whether the text is
 * code or an error message.
 */
#include "tests/golden/game_code.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "format/decoder.h"
#include "format/opcodes.h"
#include "support/checked.h"

namespace {

// Keeps the code of one method, as text lines, and counts the methods.
class MethodCode final : public gamefile::Visitor {
 public:
  explicit MethodCode(int wanted) : wanted_(wanted) {}

  int methods() const { return methods_; }
  const std::string& lines() const { return lines_; }

  void count(gamefile::Count what, std::int16_t n) override {
    if (what == gamefile::Count::methods) methods_ = n > 0 ? n : 0;
  }
  // at_ starts at -1, so the first call makes it 0. The numbering relies on this call coming
  // before the code of the same method.
  void method_type(std::int16_t) override { ++at_; }
  void code(std::span<const Instruction> code) override {
    if (at_ != wanted_) return;
    for (const Instruction& ins : code) {
      const OpcodeInfo* info = find_opcode(ins.opcode);
      if (info == nullptr) {
        // An opcode missing from the table is still shown, by number and with its operand, so the
        // line count matches the instructions.
        lines_.append("?").append(std::to_string(ins.opcode)).append(" ").append(std::to_string(ins.operand));
      } else {
        lines_.append(info->name);
        if (info->takes_operand()) lines_.append(" ").append(std::to_string(ins.operand));
      }
      lines_.append("\n");
    }
  }

  void end(gamefile::Count) override {}
  void string(std::string_view) override {}
  void type(gamefile::Count, std::int16_t) override {}
  void word(std::string_view) override {}
  void phrase_word(gamefile::Count, std::int16_t) override {}
  void init_method(std::int16_t) override {}
  void select_method(std::int16_t) override {}
  void argument(std::int16_t, std::int16_t) override {}
  void message(std::int16_t) override {}

 private:
  int wanted_;
  int methods_ = 0;
  int at_ = -1;  // the method being read
  std::string lines_;
};

// The child's exit statuses besides fatal()'s 1.
constexpr int decoded = 0, no_such_method = 2;

void write_all(int fd, const std::string& text) {
  for (std::size_t put = 0; put < text.size();) {
    // write may take only a part of the text, so each round goes on from what has been put.
    ssize_t n = write(fd, text.data() + put, text.size() - put);
    if (n <= 0) return;
    put += static_cast<std::size_t>(n);
  }
}

// Runs in the child, its standard error the pipe: decodes, writes the lines or the reason,
// and ends the child without the parent's exit handlers.
[[noreturn]] void decode_in_child(const std::string& path, int method) {
  // This must be set before decoding starts, since a fatal error there has to leave by _exit.
  set_fatal_cleanup([] { _exit(1); });
  MethodCode visitor(method);
  gamefile::decode_game(path.c_str(), visitor, gamefile::Runs::whole);
  // The index can be judged only after decoding, because the number of methods comes from the
  // file.
  if (method < 0 || method >= visitor.methods()) {
    write_all(2, "no method " + std::to_string(method));
    _exit(no_such_method);
  }
  write_all(2, visitor.lines());
  _exit(decoded);
}

}  // namespace

bool method_code(const std::string& path, int method, std::string& lines, std::string& error) {
  int ends[2];
  if (pipe(ends) != 0) {
    error = "cannot make a pipe";
    return false;
  }
  // Output pending in this process must not be written a second time by the child.
  std::fflush(nullptr);
  std::cout.flush();
  std::cerr.flush();
  pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    error = "cannot start the decoding process";
    return false;
  }
  if (pid == 0) {
    close(ends[0]);
    dup2(ends[1], 2);
    close(ends[1]);
    decode_in_child(path, method);
  }
  // read reports the end only when no write end is open, so with this one left open the loop below
  // would never finish.
  close(ends[1]);
  std::string text;
  char chunk[4096];
  // The pipe is emptied before waitpid because it holds a limited amount: a child blocked in write
  // would never exit.
  for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  close(ends[0]);
  int status = 0;
  // A child killed by a signal has no exit status, and its text may be cut short, so it is not
  // used.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    error = "the decoding process did not finish";
    return false;
  }
  if (WEXITSTATUS(status) != decoded) {
    error = text;
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
  }
  lines = text;
  return true;
}
