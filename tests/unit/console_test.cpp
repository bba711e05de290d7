// Console output: word wrapping at 79 columns, the MORE pause every 24 lines, and reading a
// line, run over a captured buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interpreter/console.h"
#include "support/checked.h"

namespace {

using namespace umi;

// A word of the given length, with text before and after it.
std::string word(int length, const char* before = "", const char* after = "", char c = 'w') {
  std::string text(before);
  text.append(static_cast<std::size_t>(length), c);
  text += after;
  return text;
}

// A console of its own for each test, its output captured.
class ConsoleText : public testing::Test {
 protected:
  void SetUp() override { fresh(); }

  // A new console, and nothing captured.
  void fresh() {
    console = Console();
    console.set_io(ConsoleIo{[this](std::string_view bytes) { captured.append(bytes); }, [this] { ++key_waits; }});
    captured.clear();
    key_waits = 0;
  }

  // Brings a new console to the given column with a word of that length (a word of 79 comes
  // after a line end), then clears the capture so that only what follows is seen.
  void start_at_column(int column) {
    fresh();
    if (column > 0) console.puts(word(column, "", " ", 'a'));
    captured.clear();
  }

  // What the console would print for the text from where it stands, played on a copy of it;
  // waits counts the MORE pauses on the way.
  static std::string would_print(const Console& from, const std::string& text, int* waits = nullptr) {
    Console probe = from;
    std::string out;
    int pauses = 0;
    probe.set_io(ConsoleIo{[&out](std::string_view bytes) { out.append(bytes); }, [&pauses] { ++pauses; }});
    probe.puts(text);
    if (waits != nullptr) *waits = pauses;
    return out;
  }

  // The column of a console with no word pending, seen from outside: the shortest word that
  // moves to a new line is 79 - column characters long. Good for columns 0 to 78.
  static int column_of(const Console& from) {
    for (int length = 1; length <= SCREEN_WIDTH; ++length)
      if (would_print(from, word(length, "", " ")).front() == '\n') return SCREEN_WIDTH - length;
    return -1;
  }

  // The line ends since the last pause or read, seen from outside: how many more line ends
  // the console prints before its next pause.
  static int lines_counted(const Console& from) {
    std::string out = would_print(from, std::string(24, '\n'));
    std::size_t pause = out.find("MORE...");
    if (pause == std::string::npos) return -1;
    return 24 - static_cast<int>(std::count(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(pause), '\n'));
  }

  // Reads a line from the given text as if typed.
  bool read_from(const char* text, char* buffer, std::size_t size) {
    std::FILE* in = fmemopen(const_cast<char*>(text), std::strlen(text), "r");
    console.set_input(in);
    bool got = console.readline(buffer, size);
    console.set_input(nullptr);
    std::fclose(in);
    return got;
  }

  Console console;
  std::string captured;
  int key_waits = 0;
};

TEST_F(ConsoleText, WordWrapping) {
  struct Case {
    const char* name;
    int column;
    std::string text;
    std::string out;
  };
  const Case cases[] = {
      {"two words and a newline", 0, "ab cd\n", "ab cd\n"},
      {"an 8-character word fits at column 70", 70, word(8, "", " "), word(8, " ")},
      {"at column 71 it moves to a new line", 71, word(8, "", " "), word(8, "\n")},
      {"a 79-character word at column 0 comes after an empty line", 0, word(79, "", " "), word(79, "\n")},
      {"a 79-character word mid-line moves to a new line", 40, word(79, "", " "), word(79, "\n")},
      {"an 80-character word stays where it is", 40, word(80, "", " "), word(80, " ")},
      {"after an 83-character word the next word starts a new line", 0, word(83, "", " next "),
       word(83, "", "\nnext")},
      {"an 83-character word mid-line stays where it is", 40, word(83, "", " next "),
       word(83, " ", "\nnext")},
      {"an 84-character word ended by a newline", 0, word(84, "", "\n"), word(79, "", "\n") + word(5, "", "\n")},
      {"a long word after the last piece of another starts a new line", 0, word(84, "", " ") + word(84, "", " "),
       word(79, "", "\n") + word(5, "", "\n") + word(79, "", "\n") + word(5)},
      {"a word, two newlines, a word", 0, "one\n\ntwo\n", "one\n\ntwo\n"},
      {"two spaces print two spaces", 0, "a  b ", "a  b"},
      {"spaces at the start of a line print nothing", 0, "   a ", "a"},
      {"a text without a final space stays pending", 0, "pending", ""},
      {"a pending word joins the next text", 0, "look> ", "look>"},
      {"tabs belong to words", 0, "a\tb c ", "a\tb c"},
      {"a full line and a doubled space breaks the line", 79, "  a ", "\na"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_at_column(c.column);
    console.puts(c.text);
    EXPECT_EQ(captured, c.out);
  }
}

TEST_F(ConsoleText, CountersAfterALine) {
  console.puts("ab cd\n");
  EXPECT_EQ(would_print(console, " "), "");  // at the start of a line, no word pending
  EXPECT_EQ(column_of(console), 0);
  EXPECT_EQ(lines_counted(console), 1);
  console.puts("abc def ");
  EXPECT_EQ(column_of(console), 7);
  EXPECT_EQ(lines_counted(console), 1);
  // The probes looked at copies: the console itself printed only its own text.
  EXPECT_EQ(captured, "ab cd\nabc def");
  EXPECT_EQ(key_waits, 0);
}

TEST_F(ConsoleText, Numbers) {
  console.putnum(-5);
  console.putc(' ');
  console.putnum(32767);
  console.putc(' ');
  console.putnum(-32768);
  console.putc(' ');
  console.putnum(0);
  console.putc(' ');
  EXPECT_EQ(captured, "-5 32767 -32768 0");
}

TEST_F(ConsoleText, MorePauseEveryTwentyFourLines) {
  for (int i = 0; i < 23; ++i) console.puts("line\n");
  EXPECT_EQ(key_waits, 0);
  EXPECT_EQ(captured.find("MORE"), std::string::npos);
  console.puts("line\n");
  EXPECT_EQ(key_waits, 1);
  std::string page;
  for (int i = 0; i < 24; ++i) page += "line\n";
  EXPECT_EQ(captured, page + "MORE...\r       \r");
  EXPECT_EQ(lines_counted(console), 0);
  EXPECT_EQ(column_of(console), 0);
  // The next pause comes 24 lines later; a line that wraps counts as a line.
  captured.clear();
  for (int i = 0; i < 11; ++i) console.puts(word(50, "", " ") + word(50) + "\n");
  EXPECT_EQ(key_waits, 1);
  console.puts(word(50, "", " ") + word(50) + "\n");
  EXPECT_EQ(key_waits, 2);
}

TEST_F(ConsoleText, ReadingALineStartsTheCountsAfresh) {
  for (int i = 0; i < 20; ++i) console.puts("line\n");
  console.puts("> ");
  char buffer[LINEBUF_SIZE];
  ASSERT_TRUE(read_from("look\n", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "look");
  for (int i = 0; i < 20; ++i) console.puts("line\n");
  EXPECT_EQ(key_waits, 0);
  // The prompt shows as ">" and the next word follows the typed line without a space.
  EXPECT_NE(captured.find("line\n>line\n"), std::string::npos);
}

TEST_F(ConsoleText, ReadingLines) {
  char buffer[8];
  EXPECT_TRUE(read_from("abc", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_TRUE(read_from("\n", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  // A line longer than the buffer keeps what fits; the rest of that line is dropped.
  std::FILE* in = fmemopen(const_cast<char*>("abcdefghijk\nxy\n"), 15, "r");
  console.set_input(in);
  EXPECT_TRUE(console.readline(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_TRUE(console.readline(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "xy");
  std::strcpy(buffer, "old");
  EXPECT_FALSE(console.readline(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "old");
  console.set_input(nullptr);
  std::fclose(in);
}

TEST_F(ConsoleText, EndOfInputWhileWaitingForALineEndsTheProgram) {
  // The line that is there is read, and only the next wait ends the program: an exit with
  // status 0 before the line was read shows by the missing report.
  EXPECT_EXIT(
      {
        std::FILE* in = fmemopen(const_cast<char*>("look\n"), 5, "r");
        console.set_input(in);
        console.getline();
        std::fprintf(stderr, "read %s\n", console.line());
        console.getline();
        std::exit(3);
      },
      testing::ExitedWithCode(0), "^read look\n$");
}

TEST_F(ConsoleText, YesNoQuestionAsksUntilALineBeginsWithYOrN) {
  const struct {
    const char* typed;
    bool answer;
    int asked;
  } cases[] = {
      {"y\n", true, 1}, {"Yes please\n", true, 1}, {"n\n", false, 1}, {"No\n", false, 1},
      {"maybe\n\n yes\nnope\n", false, 4},  // a line must begin with the letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    fresh();
    std::FILE* in = fmemopen(const_cast<char*>(c.typed), std::strlen(c.typed), "r");
    console.set_input(in);
    EXPECT_EQ(console.ask_yes_no("Sure? (Y/N) "), c.answer);
    console.set_input(nullptr);
    std::fclose(in);
    std::string asked;
    for (int i = 0; i < c.asked; ++i) asked += "Sure? (Y/N)";
    EXPECT_EQ(captured, asked);
  }
}

// A word of the given length whose characters differ from their neighbours, so that a piece
// cut in the wrong place or a character lost or repeated shows.
std::string varied_word(int length) {
  static constexpr char cycle[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  for (int i = 0; i < length; ++i) text += cycle[i % (sizeof cycle - 1)];
  return text;
}

TEST_F(ConsoleText, WordsTooLongForTheBufferArePrintedInPieces) {
  struct Case {
    const char* name;
    int column;
    int length;
    std::vector<int> pieces;  // the lengths of the word's lines, in order
    const char* next;         // how the word "next" follows the last piece
  };
  const Case cases[] = {
      {"84 characters at column 0", 0, 84, {79, 5}, " next"},
      {"84 characters mid-line", 40, 84, {79, 5}, " next"},
      {"84 characters after a full line", 79, 84, {79, 5}, " next"},
      {"158 characters: the last piece fills its line", 0, 158, {79, 79}, "\nnext"},
      {"158 characters mid-line", 40, 158, {79, 79}, "\nnext"},
      {"159 characters: a piece of one", 0, 159, {79, 79, 1}, " next"},
      {"159 characters mid-line", 40, 159, {79, 79, 1}, " next"},
      {"200 characters", 0, 200, {79, 79, 42}, " next"},
      {"200 characters mid-line", 40, 200, {79, 79, 42}, " next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_at_column(c.column);
    const std::string long_word = varied_word(c.length);
    std::string expected = c.column != 0 ? "\n" : "";
    std::size_t at = 0;
    for (int piece : c.pieces) {
      if (at != 0) expected += "\n";
      expected += long_word.substr(at, static_cast<std::size_t>(piece));
      at += static_cast<std::size_t>(piece);
    }
    ASSERT_EQ(at, long_word.size());
    const int lines_before = lines_counted(console);
    console.puts(long_word + " ");
    EXPECT_EQ(captured, expected);
    // A last piece that fills its line shows in how "next" follows it.
    if (c.pieces.back() < SCREEN_WIDTH) {
      EXPECT_EQ(column_of(console), c.pieces.back());
    }
    EXPECT_EQ(lines_counted(console) - lines_before, std::count(expected.begin(), expected.end(), '\n'));
    console.puts("next ");
    EXPECT_EQ(captured, expected + c.next);
  }
}

TEST_F(ConsoleText, PiecesOfALongWordCountTowardTheMorePause) {
  std::string page;
  for (int i = 0; i < 22; ++i) {
    console.puts("line\n");
    page += "line\n";
  }
  const std::string long_word = varied_word(200);
  console.puts(long_word + "\n");
  // Lines 23 and 24 are the first two pieces; the pause comes before the third.
  EXPECT_EQ(key_waits, 1);
  EXPECT_EQ(captured, page + long_word.substr(0, 79) + "\n" + long_word.substr(79, 79) + "\nMORE...\r       \r" +
                          long_word.substr(158) + "\n");
  EXPECT_EQ(lines_counted(console), 1);
}

TEST_F(ConsoleText, WordWrappingOnOtherPages) {
  struct Case {
    const char* name;
    int width;
    std::string text;
    std::string out;
  };
  const Case cases[] = {
      {"a word as long as the line fills it at the start", 10, "Everything is fine.\n", "Everything\nis fine.\n"},
      {"a word as long as the line moves from mid-line", 10, "a 0123456789 b ", "a\n0123456789\nb"},
      {"one character more is printed in pieces", 10, "0123456789a b ", "0123456789\na b"},
      {"a last piece that fills its line", 10, "ab 0123456789abcdefghij c ", "ab\n0123456789\nabcdefghij\nc"},
      {"width 1", 1, "a bc d ", "a\nb\nc\nd"},
      {"the widest page", 255, word(255, "", " x "), word(255, "", "\nx")},
      {"a word longer than the widest page", 255, word(256, "", " x "), word(255, "", "\n") + "w x"},
      {"width 80 has no empty line before a word of 80", 80, word(80, "", " x "), word(80, "", "\nx")},
      {"width 80 cuts a word of 81", 80, word(81, "", " "), word(80, "", "\nw")},
      {"width 78 cuts a word of 79", 78, word(79, "", " "), word(78, "", "\nw")},
      {"spaces at a narrow width", 10, "  a  b \n", "a  b \n"},
      {"spaces at width 0", 0, "  a  b \n", "a  b \n"},
      {"width 0 keeps a line as long as the text", 0, word(100, "a ", " ") + word(100, "", "\n"),
       word(100, "a ", " ") + word(100, "", "\n")},
      {"width 0 keeps a word longer than the word buffer whole", 0, word(1000, "a ", " b\n"), word(1000, "a ", " b\n")},
      {"width 0 after a long word", 0, word(600, "", " ") + word(600, "", " x\n"), word(600, "", " ") + word(600, "", " x\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    console.set_page(c.width, 24);
    console.puts(c.text);
    EXPECT_EQ(captured, c.out);
  }
}

TEST_F(ConsoleText, PageHeights) {
  // Height 3: a pause after every third line end, and a line typed starts the count again.
  console.set_page(79, 3);
  console.puts("1\n2\n3\n4\n5\n");
  EXPECT_EQ(captured, "1\n2\n3\nMORE...\r       \r4\n5\n");
  EXPECT_EQ(key_waits, 1);
  char buffer[LINEBUF_SIZE];
  ASSERT_TRUE(read_from("look\n", buffer, sizeof buffer));
  captured.clear();
  console.puts("6\n7\n8\n");
  EXPECT_EQ(captured, "6\n7\n8\nMORE...\r       \r");
  EXPECT_EQ(key_waits, 2);
  // Height 0 never pauses, however many lines: past a count of 16 bits or any other.
  fresh();
  console.set_page(79, 0);
  for (int i = 0; i < 70000; ++i) console.puts("line\n");
  EXPECT_EQ(key_waits, 0);
  EXPECT_EQ(captured.find("MORE"), std::string::npos);
  EXPECT_EQ(captured.size(), 70000u * 5);
}

// The echo and the transcript, over a console whose input is given text.
class EchoAndTranscript : public ConsoleText {
 protected:
  void SetUp() override {
    ConsoleText::SetUp();
    char name[] = "/tmp/umi-transcript-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
  }
  void TearDown() override { std::remove(path.c_str()); }

  std::string file() const {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  }

  // Answers each prompt with the next line of the text.
  void play(const char* typed, const std::vector<std::string>& prompts) {
    std::FILE* in = fmemopen(const_cast<char*>(typed), std::strlen(typed), "r");
    console.set_input(in);
    for (const std::string& prompt : prompts) {
      console.puts(prompt);
      console.getline();
    }
    console.set_input(nullptr);
    std::fclose(in);
  }

  std::string path;
};

TEST_F(EchoAndTranscript, EchoShowsEachLineAsTyped) {
  console.set_echo(true);
  const std::string cut(600, 'x');
  const std::string typed = "Take LAMP\n\n\tgo north\n" + cut + "\nlast";
  play(typed.c_str(), {"> ", "> ", "File name? [a] ", "> ", "> "});
  EXPECT_EQ(captured, ">Take LAMP\n>\nFile name? [a]\tgo north\n>" + cut + "\n>last\n");
  // The reader gets the line as before: cut to the buffer.
  EXPECT_EQ(std::string(console.line()), "last");
  EXPECT_EQ(column_of(console), 0);
  EXPECT_EQ(lines_counted(console), 0);
}

TEST_F(EchoAndTranscript, TranscriptHoldsWhatIsShownAndTyped) {
  ASSERT_TRUE(console.transcript().start(path));
  const std::string cut(600, 'y');
  const std::string typed = "look\n" + cut + "\n";
  console.puts("Hello.\n");
  play(typed.c_str(), {"> ", "> "});
  console.puts("Bye.\n");
  console.flush();
  EXPECT_EQ(captured, "Hello.\n>>Bye.\n");
  EXPECT_EQ(file(), "Hello.\n>look\n>" + cut + "\nBye.\n");
  // With the echo, each line is in it once.
  console.set_echo(true);
  play("again\n", {"> "});
  console.flush();
  EXPECT_EQ(file(), "Hello.\n>look\n>" + cut + "\nBye.\n>again\n");
  // Stopped, nothing more is written; started again, it is added to.
  console.transcript().stop();
  console.puts("unseen\n");
  console.flush();
  EXPECT_TRUE(console.transcript().start(path));
  console.puts("seen\n");
  console.flush();
  EXPECT_EQ(file(), "Hello.\n>look\n>" + cut + "\nBye.\n>again\nseen\n");
  EXPECT_EQ(captured, "Hello.\n>>Bye.\n>again\nunseen\nseen\n");
}

TEST_F(EchoAndTranscript, AFileThatCannotBeOpenedLeavesTheTranscriptAsItWas) {
  ASSERT_TRUE(console.transcript().start(path));
  EXPECT_FALSE(console.transcript().start(path + ".missing/t"));
  EXPECT_TRUE(console.transcript().on());
  EXPECT_EQ(console.transcript().path(), path);
  console.puts("still\n");
  console.flush();
  EXPECT_EQ(file(), "still\n");
}

TEST_F(EchoAndTranscript, TheMorePauseIsShownButNotWritten) {
  ASSERT_TRUE(console.transcript().start(path));
  std::string file_at_wait;
  std::string shown_at_wait;
  console.set_io(ConsoleIo{[this](std::string_view bytes) { captured.append(bytes); },
                           [&] {
                             file_at_wait = file();
                             shown_at_wait = captured;
                           },
                           true});
  console.set_page(79, 2);
  console.puts("one\ntwo\nthree\n");
  console.flush();
  EXPECT_EQ(shown_at_wait, "one\ntwo\nMORE...");
  EXPECT_EQ(file_at_wait, "one\ntwo\n");
  EXPECT_EQ(captured, "one\ntwo\nMORE...\r       \rthree\n");
  EXPECT_EQ(file(), "one\ntwo\nthree\n");
}

TEST_F(EchoAndTranscript, ACopyTakenBackKeepsTheTranscriptGoing) {
  // A position taken before the transcript started and put back after it (as a move taken
  // back would) leaves the transcript on, on the same file.
  Console before = console;
  ASSERT_TRUE(console.transcript().start(path));
  console.puts("first\n");
  console = before;
  EXPECT_TRUE(console.transcript().on());
  console.puts("second\n");
  console.flush();
  EXPECT_EQ(file(), "first\nsecond\n");
  EXPECT_EQ(captured, "first\nsecond\n");
}

// A line that comes through the read_line hook (as in a web page) is shown, echoed, cut and
// written to the transcript exactly as the same line read from a stream: each case is played
// both ways on fresh consoles and everything seen is compared.
TEST_F(EchoAndTranscript, ALineFromTheReadLineHookIsTakenAsALineReadPlainly) {
  const std::string cut(600, 'z');
  const struct {
    std::vector<std::string> lines;
    bool echo, transcript;
  } cases[] = {
      {{"look", "", "take lamp"}, false, false},
      {{"look", "", "take lamp"}, true, false},
      {{"look", "", "take lamp"}, false, true},
      {{"look", cut, "inventory"}, true, true},
      {{cut, "again"}, false, true},
      {{std::string(LINEBUF_SIZE - 1, 'f'), std::string(LINEBUF_SIZE, 'g')}, true, false},
  };
  const std::vector<std::string> prompts = {"> ", "File name? [a] ", "> "};
  struct Seen {
    std::string shown, written, last_line;
    bool last_cut;
  };
  auto run = [&](const auto& c, bool hooked) {
    fresh();
    std::remove(path.c_str());
    console.set_echo(c.echo);
    if (c.transcript) {
      EXPECT_TRUE(console.transcript().start(path));
    }
    std::vector<std::size_t> sizes;
    std::size_t next = 0;
    if (hooked) {
      ConsoleIo io{[this](std::string_view bytes) { captured.append(bytes); }, [this] { ++key_waits; }};
      io.read_line = [&](std::size_t size) -> std::optional<std::string> {
        sizes.push_back(size);
        return c.lines.at(next++);
      };
      console.set_io(std::move(io));
      console.puts("Intro.\n");
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        console.puts(prompts[i % prompts.size()]);
        console.getline();
      }
    } else {
      std::string typed;
      for (const std::string& line : c.lines) typed += line + "\n";
      std::vector<std::string> asked;
      for (std::size_t i = 0; i < c.lines.size(); ++i) asked.push_back(prompts[i % prompts.size()]);
      console.puts("Intro.\n");
      play(typed.c_str(), asked);
    }
    console.puts("Done.\n");
    console.flush();
    if (hooked) {
      EXPECT_EQ(next, c.lines.size());
      EXPECT_EQ(sizes, std::vector<std::size_t>(c.lines.size(), LINEBUF_SIZE));
    }
    Seen seen{captured, file(), console.line(), console.line_cut()};
    console.transcript().stop();
    return seen;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "echo " << c.echo << ", transcript " << c.transcript << ", first line "
                                    << c.lines.front().substr(0, 20));
    const Seen plain = run(c, false);
    const Seen hooked = run(c, true);
    EXPECT_EQ(hooked.shown, plain.shown);
    EXPECT_EQ(hooked.written, plain.written);
    EXPECT_EQ(hooked.last_line, plain.last_line);
    EXPECT_EQ(hooked.last_cut, plain.last_cut);
    // The plain run is the reference only if it saw the lines at all.
    EXPECT_NE(plain.shown.find(c.echo ? c.lines.back().substr(0, LINEBUF_SIZE - 1) : "Done."), std::string::npos);
    if (c.transcript) {
      EXPECT_NE(plain.written.find(c.lines.back()), std::string::npos);
    }
  }
}

// Prompts on a console whose read_line hook ends the input at once, the text shown and the
// hook's calls going to standard error; returns only if the program was not ended.
void prompt_at_end_of_hooked_input(Console& console) {
  std::size_t asked = 0;
  ConsoleIo io{[](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stderr); }, nullptr, true};
  io.read_line = [&asked](std::size_t) -> std::optional<std::string> {
    std::fprintf(stderr, "[asked %zu]", ++asked);
    return std::nullopt;
  };
  console.set_io(std::move(io));
  console.puts("> ");
  console.getline();
  std::exit(3);
}

// The end of input from the hook stores nothing; a stream given with set_input is read in its
// place, and the hook is used again once the stream is taken away.
TEST_F(ConsoleText, TheReadLineHookGivesWayToAStreamAndEndsTheInput) {
  std::vector<std::optional<std::string>> answers = {"from hook", std::nullopt};
  std::size_t next = 0;
  ConsoleIo io{[this](std::string_view bytes) { captured.append(bytes); }, nullptr};
  io.read_line = [&](std::size_t) { return answers.at(next++); };
  console.set_io(std::move(io));
  char buffer[32];
  EXPECT_TRUE(read_from("from stream\n", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "from stream");
  EXPECT_EQ(next, 0u);
  EXPECT_TRUE(console.readline(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "from hook");
  std::strcpy(buffer, "old");
  EXPECT_FALSE(console.readline(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "old");
  EXPECT_EQ(next, 2u);
  // The text printed before the read reaches the write hook before the hook is asked, and the
  // end of input at a prompt ends the program with status 0.
  EXPECT_EXIT(prompt_at_end_of_hooked_input(console), testing::ExitedWithCode(0), "^>\\[asked 1\\]$");
}

}  // namespace

// Texts split once (as the program's strings are) print exactly what the same texts print
// character by character, from every state a console can be in: random texts of words of every
// length (long ones in pieces among them), single and doubled spaces and newlines and NULs, one
// after another on two consoles, each text's output compared and, at the end, the state left
// (column, page count and word pending) through the same probe text on both.
// Plays the random texts on two consoles of the given page (the standard one when width < 0);
// lengths are the long words' lengths to draw from.
void check_split_text_prints_what_the_characters_print(int width, int height, const std::vector<int>& lengths) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  auto random_text = [&] {
    std::string text;
    for (std::uint32_t parts = next(12); parts-- > 0;) {
      std::uint32_t kind = next(20);
      if (kind < 8) {
        int length = next(4) != 0 ? static_cast<int>(1 + next(9)) : lengths[next(static_cast<std::uint32_t>(lengths.size()))];
        text += varied_word(length);
      } else if (kind < 15) {
        text += ' ';
      } else if (kind < 19) {
        text += '\n';
      } else {
        text += next(3) == 0 ? std::string(1, '\0') : std::string(next(3) + 2, ' ');
      }
    }
    return text;
  };
  std::string by_char, by_word;
  int waits_by_char = 0, waits_by_word = 0;
  for (int round = 0; round < 300; ++round) {
    Console chars, words;
    if (width >= 0) {
      chars.set_page(width, height);
      words.set_page(width, height);
    }
    chars.set_io(ConsoleIo{[&by_char](std::string_view b) { by_char.append(b); }, [&waits_by_char] { ++waits_by_char; }});
    words.set_io(ConsoleIo{[&by_word](std::string_view b) { by_word.append(b); }, [&waits_by_word] { ++waits_by_word; }});
    std::string played;
    for (int i = 0; i < 40; ++i) {
      std::string text = random_text();
      played += text;
      by_char.clear();
      by_word.clear();
      chars.puts(text);
      std::vector<TextWord> split;
      split_words(text, split);
      words.puts(text, split);
      ASSERT_EQ(by_word, by_char) << "texts so far: " << testing::PrintToString(played);
      ASSERT_EQ(waits_by_word, waits_by_char) << "texts so far: " << testing::PrintToString(played);
    }
    const std::string probe = "x " + std::string(30, '\n');
    by_char.clear();
    by_word.clear();
    chars.puts(probe);
    words.puts(probe);
    ASSERT_EQ(by_word, by_char) << "texts played: " << testing::PrintToString(played);
  }
}

TEST(ConsoleSplitText, PrintsWhatTheCharactersPrint) {
  check_split_text_prints_what_the_characters_print(-1, 0, {1, 2, 3, 5, 8, 13, 40, 77, 78, 79, 80, 83, 84, 85, 100, 158,
                                                            159, 170});
}

// The same on other pages, with words about as long as the width, its double and the buffer.
TEST(ConsoleSplitText, PrintsWhatTheCharactersPrintOnEveryPage) {
  const struct {
    int width, height;
  } pages[] = {{79, 24}, {80, 24}, {78, 5}, {20, 3}, {10, 1}, {1, 2}, {255, 0}, {0, 0}, {0, 7}};
  for (const auto& page : pages) {
    SCOPED_TRACE(testing::Message() << "width " << page.width << ", height " << page.height);
    const int w = std::max(page.width, 1);
    check_split_text_prints_what_the_characters_print(
        page.width, page.height, {1, w - 1 > 0 ? w - 1 : 1, w, w + 1, w + 4, w + 5, 2 * w, 2 * w + 1, 255, 256, 257, 600});
  }
}

// Texts of many words in one run, longer than a run's counts hold (255 words, 65535 bytes),
// and a line far longer than a column count of 16 bits, split and by characters alike.
TEST(ConsoleSplitText, LongRunsAndLines) {
  std::string many_words;
  for (int i = 0; i < 400; ++i) many_words += "ab ";
  many_words += "end\n";
  std::string long_line;
  for (int i = 0; i < 20000; ++i) long_line += "word ";
  long_line += "end\n";
  // A word that brings a line to column 65536, and the space after it.
  const std::string column_65536 = std::string(65536, 'w') + " x\n";
  for (int width : {0, 79, 255}) {
    for (const std::string& text : {many_words, long_line, column_65536}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", " << text.size() << " bytes");
      std::string by_char, by_word;
      Console chars, words;
      chars.set_page(width, 0);
      words.set_page(width, 0);
      chars.set_io(ConsoleIo{[&by_char](std::string_view b) { by_char.append(b); }, nullptr});
      words.set_io(ConsoleIo{[&by_word](std::string_view b) { by_word.append(b); }, nullptr});
      chars.puts(text);
      std::vector<TextWord> split;
      split_words(text, split);
      words.puts(text, split);
      ASSERT_EQ(by_word, by_char);
      // Width 0 prints the text as it is, every space kept.
      if (width == 0) {
        EXPECT_EQ(by_char, text);
      }
    }
  }
}

// Each word as its length, its end (s, n or nothing) and its run (bytes/further words).
std::string summary(std::span<const TextWord> words) {
  std::string out;
  for (const TextWord& w : words) {
    out += std::to_string(w.length);
    out += w.end == TextWord::SPACE ? "s" : w.end == TextWord::NEWLINE ? "n" : "";
    out += "(" + std::to_string(w.run_bytes) + "/" + std::to_string(w.run_words) + ") ";
  }
  return out;
}

std::string summary(std::string_view text) {
  std::vector<TextWord> split;
  split_words(text, split);
  return summary(split);
}

TEST(ConsoleSplitText, Words) {
  // A run goes on past single spaces, up to the newline or the word before the last one.
  EXPECT_EQ(summary("ab cd e\nf g"), "2s(7/2) 2s(4/1) 1n(1/0) 1s(1/0) 1(0/0) ");
  EXPECT_EQ(summary("a  b "), "1s(4/2) 0s(2/1) 1s(1/0) 0(0/0) ");
  EXPECT_EQ(summary(""), "0(0/0) ");
  // A NUL ends the text.
  EXPECT_EQ(summary(std::string_view("a b\0c d", 7)), "1s(1/0) 1(0/0) ");
  // The strings of a program one after another: no run reaches into the next string.
  const StringWords all = split_strings({"ab cd", "", "x y \n", "z w"});
  EXPECT_EQ(summary(all.of(0)), "2s(2/0) 2(0/0) ");
  EXPECT_EQ(summary(all.of(1)), "0(0/0) ");
  EXPECT_EQ(summary(all.of(2)), "1s(4/2) 1s(2/1) 0n(0/0) 0(0/0) ");
  EXPECT_EQ(summary(all.of(3)), "1s(1/0) 1(0/0) ");
}

// A console whose hooks let it hold its output (as the standard ones do) writes nothing until
// it reads a line, waits for the MORE key, is destroyed or flushed, another console starts
// holding, or a fatal message is due; then everything printed so far goes out, in order.
class HeldConsole : public testing::Test {
 protected:
  ConsoleIo held(std::string& into) {
    return ConsoleIo{[&into](std::string_view bytes) { into.append(bytes); }, [this] { seen_at_wait = seen; }, true};
  }

  std::string seen;
  std::string seen_at_wait = "(no wait)";
};

TEST_F(HeldConsole, WritesBeforeEveryReadAndWait) {
  Console console;
  console.set_io(held(seen));
  console.puts("Hello there.\n");
  console.putnum(12);
  console.puts(" ");
  EXPECT_EQ(seen, "");
  // What the read sees written when it starts reading.
  struct Reading {
    std::string* seen;
    std::string seen_at_read = "(no read)";
  } reading{&seen};
  cookie_io_functions_t functions{};
  functions.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    auto* r = static_cast<Reading*>(cookie);
    if (r->seen_at_read == "(no read)") r->seen_at_read = *r->seen;
    const char typed[] = "look\n";
    std::size_t n = std::min(size, sizeof typed - 1);
    std::memcpy(buffer, typed, n);
    return static_cast<ssize_t>(n);
  };
  std::FILE* in = fopencookie(&reading, "r", functions);
  ASSERT_NE(in, nullptr);
  console.set_input(in);
  console.puts("> ");
  console.getline();
  console.set_input(nullptr);
  std::fclose(in);
  EXPECT_EQ(reading.seen_at_read, "Hello there.\n12 >");
  EXPECT_STREQ(console.line(), "look");
  for (int i = 0; i < 24; ++i) console.puts("line\n");
  std::string page;
  for (int i = 0; i < 24; ++i) page += "line\n";
  EXPECT_EQ(seen_at_wait, "Hello there.\n12 >" + page + "MORE...");
  console.puts("after ");
  EXPECT_EQ(seen, "Hello there.\n12 >" + page + "MORE...");
  console.flush();
  EXPECT_EQ(seen, "Hello there.\n12 >" + page + "MORE...\r       \rafter");
}

TEST_F(HeldConsole, HandsItsBytesOverOnceAndInOrder) {
  std::string other, third;
  {
    Console first;
    first.set_io(held(seen));
    first.puts("one two ");
    {
      // A copy does not print again what the original holds.
      Console copy = first;
      copy.puts("copy ");
      EXPECT_EQ(seen, "one two");
    }
    EXPECT_EQ(seen, "one two copy");
    Console second;
    second.set_io(held(other));
    first.puts("three ");
    // The second console starts holding: what the first held goes out before its own text.
    second.puts("four ");
    EXPECT_EQ(seen, "one two copy three");
    EXPECT_EQ(other, "");
    // Replacing the hooks sends what is held to the old ones.
    second.set_io(held(third));
    EXPECT_EQ(other, "four");
    second.puts("five ");
  }
  // Destroying a console sends what it holds.
  EXPECT_EQ(seen, "one two copy three");
  EXPECT_EQ(third, " five");  // after "four", on the same line
}

TEST_F(HeldConsole, AFatalMessageComesAfterTheHeldText) {
  EXPECT_EXIT(
      {
        Console console;
        console.set_io(ConsoleIo{[](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stderr); },
                                 nullptr, true});
        console.puts("Before the error. Half a line ");
        fatal("ERROR - Division by zero");
      },
      testing::ExitedWithCode(1), "^Before the error. Half a lineERROR - Division by zero\n$");
}
