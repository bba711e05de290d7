#include "interpreter/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace umi {

ConsoleState console;
char linebuf[LINEBUF_SIZE];
bool console_line_cut = false;

namespace {

void write_stdout(const char* bytes, std::size_t count) { std::fwrite(bytes, 1, count, stdout); }

// One key press from the terminal, without echo and without waiting for a line end. Only when
// both standard input and standard output are terminals: otherwise nobody is there to press a
// key, and a piped or scripted run goes on at once.
void wait_terminal_key() {
  static const bool at_terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  if (!at_terminal) return;
  std::fflush(stdout);
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
}

constexpr ConsoleIo default_io = {write_stdout, wait_terminal_key};
ConsoleIo io = default_io;
std::FILE* input;

void put(const char* bytes, std::size_t count) { io.write(bytes, count); }

}  // namespace

void set_console_io(const ConsoleIo* hooks) { io = hooks != nullptr ? *hooks : default_io; }

void set_console_input(std::FILE* in) { input = in; }

void console_reset() { console = ConsoleState{}; }

void console_newline() {
  put("\n", 1);
  console.column = 0;
  if (++console.linecount == 24) {
    put("MORE...", 7);
    io.wait_key();
    put("\r       \r", 9);
    console.linecount = 0;
  }
}

namespace {

// The word has filled wordbuf (or, as the rest of a cut word, passed a screen line): its first
// SCREEN_WIDTH characters get a line of their own and the rest goes on collecting.
void print_word_piece() {
  if (console.column != 0) console_newline();
  put(console.wordbuf, SCREEN_WIDTH);
  console_newline();
  console.wordlen = static_cast<std::uint16_t>(console.wordlen - SCREEN_WIDTH);
  std::memmove(console.wordbuf, console.wordbuf + SCREEN_WIDTH, console.wordlen);
  console.continued = true;
}

}  // namespace

void console_putc(char c) {
  if (c != ' ' && c != '\n') {
    console.wordbuf[console.wordlen++] = c;
    if (console.wordlen == (console.continued ? SCREEN_WIDTH + 1 : WORDBUF_SIZE)) print_word_piece();
    return;
  }
  if (console.continued) {
    // The last piece of a cut word starts its line: no wrap test, no separating space.
    put(console.wordbuf, console.wordlen);
    console.column = console.wordlen;
    console.continued = false;
  } else {
    if (console.column + console.wordlen > SCREEN_WIDTH - 1 && console.wordlen <= SCREEN_WIDTH) console_newline();
    if (console.column != 0) {
      put(" ", 1);
      ++console.column;
    }
    if (console.wordlen > 0) put(console.wordbuf, console.wordlen);
    console.column = static_cast<std::uint16_t>(console.column + console.wordlen);
  }
  console.wordlen = 0;
  if (c == '\n') console_newline();
}

void console_puts(const char* text) {
  while (*text != '\0') console_putc(*text++);
}

void console_putnum(int value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", static_cast<std::int16_t>(value));
  console_puts(digits);
}

bool console_readline(char* buffer, std::size_t size) {
  console.linecount = 0;
  console.column = 0;
  std::fflush(stdout);
  std::FILE* in = input != nullptr ? input : stdin;
  int c = std::getc(in);
  if (c == EOF) return false;
  std::size_t length = 0;
  console_line_cut = false;
  for (; c != EOF && c != '\n'; c = std::getc(in)) {
    if (length + 1 < size)
      buffer[length++] = static_cast<char>(c);
    else
      console_line_cut = true;
  }
  buffer[length] = '\0';
  return true;
}

void console_getline(char* buffer) {
  if (!console_readline(buffer, LINEBUF_SIZE)) {
    std::fflush(stdout);
    std::exit(0);
  }
}

}  // namespace umi
