// Line editing at a real terminal: umi runs under a pseudo-terminal and the test types keys as
// a player would, cursor keys and all. What the game answered shows whether the line that
// reached it was the edited one; the up arrow brings back the commands typed at the command
// prompt, and never the answers given to the yes/no and file-name questions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace {

namespace fs = std::filesystem;

// Each verb says what it did; "take" counts, so that a recalled command shows it ran again.
const char* const source = R"(property int a
int takes
class thing { {thing} }
method init { player = create thing takes = 0 print "Welcome.\n" }
method take verbs { {take} } { takes = takes + 1 print "Taken " print takes print ".\n" }
method drop verbs { {drop} } { print "Dropped.\n" }
method keep verbs { {keep} } { save }
method stop verbs { {stop} } { quit print "Not stopped.\n" }
method bye verbs { {bye} } { print "Goodbye.\n" exit }
method many verbs { {many} } { int i i = 0 while i < 30 { print "line\n" i = i + 1 } }
method tab verbs { {tab} } { print "a\09b\E9 " }
)";

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("umvir-editing-" + std::to_string(getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

// umi on a pseudo-terminal of 80 by 24 characters that describes itself as an xterm, in the
// scratch folder, which is also its home, so that no editor settings of whoever runs the test
// apply.
std::vector<std::string> umi_call(const std::vector<std::string>& options) {
  std::vector<std::string> argv{UMVIR_BIN_DIR "/umi"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("game");
  return argv;
}

struct Terminal : umvir_test::PtyTerminal {
  explicit Terminal(const fs::path& dir, const std::vector<std::string>& options = {})
      : PtyTerminal(
            umi_call(options),
            [dir] {
              if (chdir(dir.c_str()) != 0) return false;
              setenv("TERM", "xterm", 1);
              setenv("HOME", dir.c_str(), 1);
              unsetenv("EDITRC");
              // The plainest character setting: the editor must still take a UTF-8 letter whole.
              setenv("LC_ALL", "C", 1);
              return true;
            },
            24, 80) {}
};

std::string lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "line\r\n";
  return text;
}

// The keys an xterm sends.
const std::string left = "\033[D", right = "\033[C", up = "\033[A", down = "\033[B";
const std::string home = "\033[H", end = "\033[F", del = "\033[3~", backspace = "\177";
const std::string ctrl_a = "\001", ctrl_d = "\004", ctrl_e = "\005", ctrl_k = "\013";

bool compile_game(const Scratch& scratch) {
  std::ofstream(scratch.dir / "game.s", std::ios::binary) << source;
  std::string compile = "cd '" + scratch.dir.string() + "' && '" UMVIR_BIN_DIR "/umc' game >/dev/null";
  return std::system(compile.c_str()) == 0;
}

TEST(LineEditing, EditedAndRecalledLinesReachTheGame) {
#ifndef UMVIR_LINE_EDITING
  GTEST_SKIP() << "umi is built without line editing (libedit was not found)";
#endif
  Scratch scratch;
  ASSERT_TRUE(compile_game(scratch));
  Terminal t(scratch.dir);
  ASSERT_TRUE(t.started());
  // The game's text, then the prompt as the editor shows it: the same bytes as umi shows when
  // it reads without the editor.
  std::string opening = t.read_until("Welcome.\r\n>", 10000);
  ASSERT_NE(opening.find("Welcome.\r\n>"), std::string::npos) << opening;

  // Each step is typed when the game waits for a line. What the game printed after the typed
  // line (and the editor's echo of it) ended shows what line the game was given.
  const struct {
    const char* what;
    std::string keys;
    std::string printed;  // the game's answer, before the prompt
    std::string prompt;   // the prompt's line
    bool waits = false;   // the game then waits for a key: nothing more comes meanwhile
  } steps[] = {
      {"a transposition mended with left, backspace, right", "tkae" + left + left + backspace + right + "k\r",
       "Taken 1.\r\n", ">"},
      {"up brings back the command before", up + "\r", "Taken 2.\r\n", ">"},
      {"home, then delete takes the first character", "xdrop" + home + del + "\r", "Dropped.\r\n", ">"},
      {"end after home types at the end again", "dro" + home + end + "p\r", "Dropped.\r\n", ">"},
      {"Ctrl-A and Ctrl-E are home and end", "ake" + ctrl_a + "t" + ctrl_e + "\r", "Taken 3.\r\n", ">"},
      {"Ctrl-D in a line deletes the character under the cursor", "dxrop" + left + left + left + left + ctrl_d + "\r",
       "Dropped.\r\n", ">"},
      {"Ctrl-K kills to the end of the line", "take the lamp" + left + left + left + left + left + left + left + left +
                                                  left + ctrl_k + "\r",
       "Taken 4.\r\n", ">"},
      // The history now holds, newest first: take, drop, take, drop, take.
      {"up three times, then down, brings back the newest but one", up + up + up + down + "\r", "Dropped.\r\n", ">"},
      {"the yes/no question takes an edited answer", "stop\r", "", "Are you sure? (Y/N)"},
      {"", "xn" + home + del + "\r", "Not stopped.\r\n", ">"},
      {"the file-name question takes an edited answer", "keep\r", "", "File name? [umvir.game]"},
      {"", "pos.sva" + left + backspace + right + "v\r", "", ">"},
      {"neither answer was kept in the history: up is the command", up + "\r", "", "File name? [pos.sav]"},
      {"", "\r", "", ">"},
      {"and up twice the command before it", up + up + "\r", "", "Are you sure? (Y/N)"},
      {"", "n\r", "Not stopped.\r\n", ">"},
      {"a letter outside ASCII is one character, and reaches the game as typed",
       "caf\xc3\xa9" + left + "x\r", "I don't understand the word \"cafx\xc3\xa9\".\r\n", ">"},
      // The key that ends the MORE pause, with a command typed ahead after it: the command is
      // read as it came (unseen, as the pause turned the echo off), and it is in the history.
      {"a MORE pause", "many\r", lines(24), "MORE...", true},
      {"a command typed ahead", "x" "take\r", "\r       \r" + lines(6) + ">" + "Taken 5.\r\n", ">"},
      {"up brings back the command typed ahead", up + "\r", "Taken 6.\r\n", ">"},
      // A blank line is not kept, and a line sent twice in a row is kept once: up twice goes
      // past both to the command before them.
      {"an empty line", "\r", "I don't understand you.\r\n", ">"},
      {"a line sent", "drop\r", "Dropped.\r\n", ">"},
      {"and sent again", up + "\r", "Dropped.\r\n", ">"},
      {"up twice", up + up + "\r", "Taken 7.\r\n", ">"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    t.type(step.keys);
    std::string expected = step.printed + step.prompt;
    std::string got = t.read_until(expected, 10000);
    ASSERT_GE(got.size(), expected.size()) << got;
    ASSERT_EQ(got.substr(got.size() - expected.size()), expected) << got;
    // Before it, only the editor's echo of the typed line, with the line end that sends it.
    std::string echo = got.substr(0, got.size() - expected.size());
    std::size_t line_end = echo.find("\r\n");
    EXPECT_TRUE(line_end == std::string::npos || line_end == echo.size() - 2) << echo;
    if (step.waits) {
      ASSERT_EQ(t.read_until("\n", 300), "");
    }
  }
  EXPECT_TRUE(fs::exists(scratch.dir / "pos.sav")) << "the edited file name was not the one saved to";
  EXPECT_FALSE(fs::exists(scratch.dir / "pos.sva"));

  // The end of the input at an empty line ends the game as without the editor: the line ends,
  // nothing else is shown, and the status is 0.
  t.type(ctrl_d);
  std::string rest = t.read_until("\n", 10000);
  EXPECT_EQ(rest, "\r\n") << rest;
  EXPECT_EQ(t.exit_status(), 0);
}

TEST(LineEditing, LinesSentInOnePieceAreTakenOneByOne) {
#ifndef UMVIR_LINE_EDITING
  GTEST_SKIP() << "umi is built without line editing (libedit was not found)";
#endif
  // Pasted lines reach the editor's terminal while it echoes nothing: each must still be a
  // command of its own, and be shown after its prompt as the terminal would have shown it.
  Scratch scratch;
  ASSERT_TRUE(compile_game(scratch));
  Terminal t(scratch.dir);
  ASSERT_TRUE(t.started());
  t.read_until("Welcome.\r\n>", 10000);
  t.type("drop\rtake\rdrop\r");
  const std::string expected = "Dropped.\r\n>take\r\nTaken 1.\r\n>drop\r\nDropped.\r\n>";
  std::string got = t.read_until(expected, 10000);
  EXPECT_NE(got.find(expected), std::string::npos) << got;
  EXPECT_EQ(got.find("understand"), std::string::npos) << got;
  // A prompt holding a tab and a byte outside ASCII, which the editing library cannot lay out:
  // the prompt is shown as printed and the line is read without editing.
  t.type("tab\r");
  got = t.read_until("a\tb\xE9 >", 10000);
  EXPECT_NE(got.find("a\tb\xE9 >"), std::string::npos) << got;
  t.type("take\r");
  got = t.read_until("Taken 2.\r\n>", 10000);
  EXPECT_NE(got.find("Taken 2.\r\n>"), std::string::npos) << got;
  t.type(ctrl_d);
  EXPECT_EQ(t.exit_status(), 0);
}

TEST(LineEditing, ATranscriptHoldsThePromptsAndTheLinesAsSent) {
#ifndef UMVIR_LINE_EDITING
  GTEST_SKIP() << "umi is built without line editing (libedit was not found)";
#endif
  // The editor shows the prompt, but the transcript still has it, and each line as it was sent,
  // never the keys that edited it; then the line end of the end of input.
  Scratch scratch;
  ASSERT_TRUE(compile_game(scratch));
  Terminal t(scratch.dir, {"--transcript", "log"});
  ASSERT_TRUE(t.started());
  t.read_until("Welcome.\r\n>", 10000);
  t.type("tkae" + left + left + backspace + right + "k\r");
  t.read_until("Taken 1.\r\n>", 10000);
  t.type("stop\r");
  t.read_until("(Y/N)", 10000);
  t.type("xn" + home + del + "\r");
  t.read_until("Not stopped.\r\n>", 10000);
  t.type(ctrl_d);
  EXPECT_EQ(t.exit_status(), 0);
  std::ostringstream log;
  log << std::ifstream(scratch.dir / "log", std::ios::binary).rdbuf();
  EXPECT_EQ(log.str(), "Welcome.\n>take\nTaken 1.\n>stop\nAre you sure? (Y/N)n\nNot stopped.\n>\n");
}

}  // namespace
