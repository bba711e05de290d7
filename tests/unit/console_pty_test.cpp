// The MORE pause at a real terminal: umi runs under a pseudo-terminal, prints 30 lines, stops
// after "MORE..." until a key arrives (the key is not echoed), then wipes the prompt and goes on.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/loaded_game.h"
#include "tests/support/pty_terminal.h"

namespace {

using namespace umvir_test;
using namespace umi;
using O = Op;

// umi playing the game file at a terminal of the system's default size.
struct Terminal : PtyTerminal {
  explicit Terminal(const std::string& game) : PtyTerminal({UMVIR_BIN_DIR "/umi", game}) {}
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
