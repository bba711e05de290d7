// Console output: every text shown to the player passes through here. Characters are collected
// a word at a time (a word is any run of characters other than space and newline) and printed
// with word wrapping: a screen line holds at most 79 characters, a word that would pass column
// 78 moves to the next line (a word of 80 to 83 characters stays where it is), and after every
// 24 line ends "MORE..." waits for a key. Reading a line from the player starts the line and
// page counts afresh. A word of 84 characters or more is printed in pieces instead: from the
// start of a new line, 79 characters to a line, every character kept; the last piece stands at
// the start of its line and the next word follows it by the usual rules.
//
// Where the text goes and how the key is waited for are hooks, so that the wrapping can be run
// over a buffer in tests. By default words go to standard output (fully buffered, flushed before
// every wait and every read) and lines come from standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace umi {

inline constexpr int LINEBUF_SIZE = 512;
inline constexpr int SCREEN_WIDTH = 79;  // characters on a screen line
inline constexpr int WORDBUF_SIZE = 84;  // a word longer than 83 characters is cut

struct ConsoleState {
  char wordbuf[WORDBUF_SIZE];
  std::uint16_t wordlen;
  std::uint16_t column;     // characters printed on the current screen line
  std::uint16_t linecount;  // line ends since the last line was read from the player
  // wordbuf holds the rest of a word whose first pieces are printed already; column is 0.
  bool continued;
};
extern ConsoleState console;

// The hooks: write bytes, and wait for the key of the MORE pause.
struct ConsoleIo {
  void (*write)(const char* bytes, std::size_t count);
  void (*wait_key)();
};
// Installs hooks (null restores the defaults: standard output, and a key read without echo
// from the terminal when standard input and output are both terminals, else no wait).
void set_console_io(const ConsoleIo* io);

// Where console_getline reads from; null restores standard input.
void set_console_input(std::FILE* in);

// The line buffer shared by the command reader, the yes/no question and the file-name prompts.
extern char linebuf[LINEBUF_SIZE];

void console_putc(char c);
void console_puts(const char* text);
void console_putnum(int value);
void console_newline();

// Starts a new screen line and page count, then reads one line into buffer (at most size - 1
// characters are kept; the rest of a longer line is dropped) without its newline. Returns
// false, storing nothing, when the input ends before the first character of a line.
bool console_readline(char* buffer, std::size_t size);

// console_readline into linebuf; at the end of the input the program ends with status 0.
void console_getline(char* buffer = linebuf);

// Set by console_readline when the line read was longer than the buffer and was cut.
extern bool console_line_cut;

// Returns the console to its state at program start (counters zero, no pending word).
void console_reset();

}  // namespace umi
