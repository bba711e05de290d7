// The MORE pause at a real terminal: umi runs under a pseudo-terminal, prints 30 lines, stops
// after "MORE..." until a key arrives (the key is not echoed), then wipes the prompt and goes on.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/loaded_game.h"

namespace {

using namespace umvir_test;
using namespace umi;
using O = Op;

class Terminal {
 public:
  explicit Terminal(const std::string& game) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      std::string program = UMVIR_BIN_DIR "/umi";
      execl(program.c_str(), program.c_str(), game.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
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

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(ConsoleTerminal, MoreWaitsForOneKeyWithoutEcho) {
  // init: for i = 0 while i < 30: print "line\n"; then exit.
  gamefile::GameFile g = small_game();
  g.strings = {"*NULL STRING*", "line\n"};
  g.methods[0].locals = {INT};
  g.methods[0].code = instructions({{O::REFLOCALVAR, 0}, {O::DEREF},  {O::INT, 30},         {O::LT},      {O::JF, 9},
                                    {O::INT, 1},         {O::PRINTSTR}, {O::REFLOCALVAR, 0}, {O::REFLOCALVAR, 0}, {O::DEREF},
                                    {O::INT, 1},         {O::ADD},    {O::ASSIGN},         {O::JMP, -14}, {O::EXIT}});
  GameFileOnDisk file(g);
  Terminal t(file.path());
  ASSERT_TRUE(t.started());
  std::string first = t.read_until("MORE...", 10000);
  EXPECT_EQ(count_of(first, "line"), 24);
  ASSERT_NE(first.find("MORE..."), std::string::npos);
  // Nothing more comes while no key is pressed.
  EXPECT_EQ(t.read_until("line", 300), "");
  t.type("x");
  std::string rest = t.read_until("(Y/N)", 10000);
  EXPECT_EQ(rest.rfind("\r       \r", 0), 0u) << rest;
  EXPECT_EQ(count_of(rest, "line"), 6);
  EXPECT_EQ(rest.find('x'), std::string::npos) << "the key was echoed";
  t.type("n\n");
  EXPECT_EQ(t.exit_status(), 0);
}

TEST(ConsoleTerminal, EndOfInputAtThePromptEndsItsLine) {
  // init prints "hi\n"; at the prompt the terminal's end of input (^D) ends the program, and the
  // line of the prompt ends first, so that the shell's prompt starts a line of its own.
  gamefile::GameFile g = small_game();
  g.strings = {"*NULL STRING*", "hi\n"};
  g.methods[0].code = instructions({{O::INT, 1}, {O::PRINTSTR}});
  GameFileOnDisk file(g);
  Terminal t(file.path());
  ASSERT_TRUE(t.started());
  std::string first = t.read_until(">", 10000);
  ASSERT_NE(first.find("hi\r\n>"), std::string::npos) << first;
  t.type("\x04");
  std::string rest = t.read_until("\n", 10000);
  EXPECT_EQ(rest.find("\r\n"), 0u) << rest;
  EXPECT_EQ(t.exit_status(), 0);
}

TEST(ConsoleTerminal, AnErrorAfterThePauseWaitsForTheKeyToo) {
  // init: for i = 0 while i < 30: print "line\n"; then 1 / 0. The message on standard error
  // comes at the terminal after all the text before it, and only once the key is pressed.
  gamefile::GameFile g = small_game();
  g.strings = {"*NULL STRING*", "line\n"};
  g.methods[0].locals = {INT};
  g.methods[0].code = instructions({{O::REFLOCALVAR, 0}, {O::DEREF},    {O::INT, 30},        {O::LT},
                                    {O::JF, 9},          {O::INT, 1},   {O::PRINTSTR},       {O::REFLOCALVAR, 0},
                                    {O::REFLOCALVAR, 0}, {O::DEREF},    {O::INT, 1},         {O::ADD},
                                    {O::ASSIGN},         {O::JMP, -14}, {O::INT, 1},         {O::INT, 0},
                                    {O::DIV},            {O::PRINTINT}, {O::EXIT}});
  GameFileOnDisk file(g);
  Terminal t(file.path());
  ASSERT_TRUE(t.started());
  std::string first = t.read_until("MORE...", 10000);
  EXPECT_EQ(count_of(first, "line"), 24);
  EXPECT_EQ(t.read_until("ERROR", 300), "");
  t.type("x");
  std::string rest = t.read_until("zero", 10000);
  EXPECT_EQ(count_of(rest, "line"), 6);
  std::size_t error = rest.find("ERROR - Division by zero");
  ASSERT_NE(error, std::string::npos) << rest;
  EXPECT_GT(error, rest.rfind("line"));
  EXPECT_EQ(t.exit_status(), 1);
}

}  // namespace
