// Console output: word wrapping at 79 columns, the MORE pause every 24 lines, and reading a
// line, run over a captured buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "interpreter/console.h"
#include "tests/unit/interpreter_fixture.h"

namespace {

using namespace umi;
using umvir_test::captured;
using umvir_test::capture_console;
using umvir_test::key_waits;

// A word of the given length, with text before and after it.
std::string word(int length, const char* before = "", const char* after = "", char c = 'w') {
  std::string text(before);
  text.append(static_cast<std::size_t>(length), c);
  text += after;
  return text;
}

// Brings the console to the given column with a word of that length (a word of 79 comes
// after a line end), then clears the capture so that only what follows is seen.
void start_at_column(int column) {
  capture_console();
  if (column > 0) console_puts(word(column, "", " ", 'a').c_str());
  captured.clear();
}

// Reads a line from the given text as if typed.
bool read_from(const char* text, char* buffer, std::size_t size) {
  std::FILE* in = fmemopen(const_cast<char*>(text), std::strlen(text), "r");
  set_console_input(in);
  bool got = console_readline(buffer, size);
  set_console_input(nullptr);
  std::fclose(in);
  return got;
}

TEST(Console, WordWrapping) {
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
      {"an 80-character word stays where it is", 40, word(80, "", " "), word(80, " ")},
      {"after an 83-character word the next word starts a new line", 0, word(83, "", " next "),
       word(83, "", "\nnext")},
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
    ASSERT_EQ(console.column, c.column);
    console_puts(c.text.c_str());
    EXPECT_EQ(captured, c.out);
  }
}

TEST(Console, CountersAfterALine) {
  capture_console();
  console_puts("ab cd\n");
  EXPECT_EQ(console.column, 0);
  EXPECT_EQ(console.linecount, 1);
  EXPECT_EQ(console.wordlen, 0);
  console_puts("abc def ");
  EXPECT_EQ(console.column, 7);
}

TEST(Console, Numbers) {
  capture_console();
  console_putnum(-5);
  console_putc(' ');
  console_putnum(32767);
  console_putc(' ');
  console_putnum(-32768);
  console_putc(' ');
  console_putnum(0);
  console_putc(' ');
  EXPECT_EQ(captured, "-5 32767 -32768 0");
}

TEST(Console, MorePauseEveryTwentyFourLines) {
  capture_console();
  for (int i = 0; i < 23; ++i) console_puts("line\n");
  EXPECT_EQ(key_waits, 0);
  EXPECT_EQ(captured.find("MORE"), std::string::npos);
  console_puts("line\n");
  EXPECT_EQ(key_waits, 1);
  std::string page;
  for (int i = 0; i < 24; ++i) page += "line\n";
  EXPECT_EQ(captured, page + "MORE...\r       \r");
  EXPECT_EQ(console.linecount, 0);
  EXPECT_EQ(console.column, 0);
  // The next pause comes 24 lines later; a line that wraps counts as a line.
  captured.clear();
  for (int i = 0; i < 11; ++i) console_puts((word(50, "", " ") + word(50) + "\n").c_str());
  EXPECT_EQ(key_waits, 1);
  console_puts((word(50, "", " ") + word(50) + "\n").c_str());
  EXPECT_EQ(key_waits, 2);
}

TEST(Console, ReadingALineStartsTheCountsAfresh) {
  capture_console();
  for (int i = 0; i < 20; ++i) console_puts("line\n");
  console_puts("> ");
  char buffer[LINEBUF_SIZE];
  ASSERT_TRUE(read_from("look\n", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "look");
  for (int i = 0; i < 20; ++i) console_puts("line\n");
  EXPECT_EQ(key_waits, 0);
  // The prompt shows as ">" and the next word follows the typed line without a space.
  EXPECT_NE(captured.find("line\n>line\n"), std::string::npos);
}

TEST(Console, ReadingLines) {
  char buffer[8];
  EXPECT_TRUE(read_from("abc", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_TRUE(read_from("\n", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  // A line longer than the buffer keeps what fits; the rest of that line is dropped.
  std::FILE* in = fmemopen(const_cast<char*>("abcdefghijk\nxy\n"), 15, "r");
  set_console_input(in);
  EXPECT_TRUE(console_readline(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_TRUE(console_readline(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "xy");
  std::strcpy(buffer, "old");
  EXPECT_FALSE(console_readline(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "old");
  set_console_input(nullptr);
  std::fclose(in);
}

TEST(Console, EndOfInputWhileWaitingForALineEndsTheProgram) {
  EXPECT_EXIT(
      {
        std::FILE* in = std::fopen("/dev/null", "r");
        set_console_input(in);
        console_getline(linebuf);
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Console, WordTooLong) {
  capture_console();
  console_puts(word(83).c_str());
  EXPECT_EQ(console.wordlen, 83);
  EXPECT_EXIT(console_putc('w'), testing::ExitedWithCode(1), "^ERROR - Word too long\n$");
}

}  // namespace
