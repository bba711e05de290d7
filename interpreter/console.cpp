#include "interpreter/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace umi {

namespace {

void write_stdout(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

// One key press from the terminal, without echo and without waiting for a line end.
void wait_terminal_key() {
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

}  // namespace

ConsoleIo ConsoleIo::standard() {
  // Only when both standard input and standard output are terminals is somebody there to press
  // a key; a piped or scripted run goes on at once.
  bool at_terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return ConsoleIo{write_stdout, [at_terminal] {
                     if (at_terminal) wait_terminal_key();
                   }};
}

void Console::newline() {
  put("\n");
  column_ = 0;
  if (++linecount_ == 24) {
    put("MORE...");
    io_.wait_key();
    put("\r       \r");
    linecount_ = 0;
  }
}

// The word has filled wordbuf (or, as the rest of a cut word, passed a screen line): its first
// SCREEN_WIDTH characters get a line of their own and the rest goes on collecting.
void Console::print_word_piece() {
  if (column_ != 0) newline();
  put({wordbuf_, SCREEN_WIDTH});
  newline();
  wordlen_ = static_cast<std::uint16_t>(wordlen_ - SCREEN_WIDTH);
  std::memmove(wordbuf_, wordbuf_ + SCREEN_WIDTH, wordlen_);
  continued_ = true;
}

void Console::putc(char c) {
  if (c != ' ' && c != '\n') {
    wordbuf_[wordlen_++] = c;
    if (wordlen_ == (continued_ ? SCREEN_WIDTH + 1 : WORDBUF_SIZE)) print_word_piece();
    return;
  }
  if (continued_) {
    // The last piece of a cut word starts its line: no wrap test, no separating space.
    put({wordbuf_, wordlen_});
    column_ = wordlen_;
    continued_ = false;
  } else {
    if (column_ + wordlen_ > SCREEN_WIDTH - 1 && wordlen_ <= SCREEN_WIDTH) newline();
    if (column_ != 0) {
      put(" ");
      ++column_;
    }
    if (wordlen_ > 0) put({wordbuf_, wordlen_});
    column_ = static_cast<std::uint16_t>(column_ + wordlen_);
  }
  wordlen_ = 0;
  if (c == '\n') newline();
}

void Console::puts(std::string_view text) {
  // A NUL ends the text, as it ends the C string that a game file's string is kept as.
  for (char c : text) {
    if (c == '\0') return;
    putc(c);
  }
}

void Console::putnum(int value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", static_cast<std::int16_t>(value));
  puts(digits);
}

bool Console::readline(char* buffer, std::size_t size) {
  linecount_ = 0;
  column_ = 0;
  std::fflush(stdout);
  std::FILE* in = input_ != nullptr ? input_ : stdin;
  int c = std::getc(in);
  if (c == EOF) return false;
  std::size_t length = 0;
  line_cut_ = false;
  for (; c != EOF && c != '\n'; c = std::getc(in)) {
    if (length + 1 < size)
      buffer[length++] = static_cast<char>(c);
    else
      line_cut_ = true;
  }
  buffer[length] = '\0';
  return true;
}

void Console::getline() {
  if (!readline(linebuf_, LINEBUF_SIZE)) {
    std::fflush(stdout);
    std::exit(0);
  }
}

bool Console::ask_yes_no(std::string_view question) {
  for (;;) {
    puts(question);
    getline();
    if (linebuf_[0] == 'y' || linebuf_[0] == 'Y') return true;
    if (linebuf_[0] == 'n' || linebuf_[0] == 'N') return false;
  }
}

}  // namespace umi
