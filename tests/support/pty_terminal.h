// A program run under a pseudo-terminal for the tests, as a person at a terminal runs it: the
// test reads what it shows and types keys at it.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace umvir_test {

class PtyTerminal {
 public:
  // Starts argv[0] with the arguments, on a terminal of the size given (0: the system's
  // default). In the child, prepare runs first (a folder to work in, the environment); when
  // it returns false the child ends with status 126.
  explicit PtyTerminal(const std::vector<std::string>& argv, const std::function<bool()>& prepare = {},
                       unsigned short rows = 0, unsigned short columns = 0) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    pid_ = forkpty(&master_, nullptr, nullptr, rows != 0 ? &size : nullptr);
    if (pid_ == 0) {
      if (prepare && !prepare()) _exit(126);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;
  ~PtyTerminal() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads until the output holds text or the time is up; returns what arrived meanwhile.
  std::string read_until(const std::string& text, int milliseconds) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (got.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  // The program's exit status; a program still running after 10 seconds is stopped (-1).
  int exit_status() {
    int status = 0;
    for (int tries = 0; tries < 1000; ++tries) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
};

}  // namespace umvir_test
