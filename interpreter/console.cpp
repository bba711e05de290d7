#include "interpreter/console.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "interpreter/line_editor.h"
#include "support/checked.h"
#ifdef __EMSCRIPTEN__
#include "web/host.h"
#endif

namespace umi {

namespace {

#ifndef __EMSCRIPTEN__
// Standard output is the console's alone: its buffer goes straight to the file descriptor, not
// through a second buffer in stdio. A failed write loses the rest, as output errors are not
// detected.
void write_stdout(std::string_view bytes) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
}
#endif

// The console that may hold bytes not yet handed to its write hook. Only one does at a time:
// a console that starts holding bytes flushes the one before it, so that the bytes reach their
// hooks in the order in which they were printed, and a fatal message flushes this one.
Console* output_holder = nullptr;

void flush_output_holder() {
  if (output_holder != nullptr) output_holder->flush();
}

#ifndef __EMSCRIPTEN__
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
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
ConsoleIo ConsoleIo::standard() { return web_console_io(); }
#else
ConsoleIo ConsoleIo::standard() {
  // Only when both standard input and standard output are terminals is somebody there to press
  // a key; a piped or scripted run goes on at once.
  bool at_terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  ConsoleIo io{write_stdout, nullptr, true};
  if (at_terminal) {
    io.wait_key = wait_terminal_key;
    io.editor = terminal_line_editor();
  }
  io.end_line_at_end_of_input = isatty(STDOUT_FILENO) != 0;
  return io;
}
#endif

void split_words(std::string_view text, std::vector<TextWord>& words) {
  text = text.substr(0, text.find('\0'));
  const std::size_t begin = words.size();
  const char* start = text.data();
  for (const char *at = start, *end = start + text.size(); at != end; ++at) {
    if (*at != ' ' && *at != '\n') continue;
    words.push_back({static_cast<std::uint32_t>(at - start), 0, 0, *at == ' ' ? TextWord::SPACE : TextWord::NEWLINE});
    start = at + 1;
  }
  words.push_back({static_cast<std::uint32_t>(text.data() + text.size() - start), 0, 0, TextWord::NONE});
  // The runs, from the back: a word ended by a single space before a word that is not the last
  // one runs on into the next.
  const std::size_t last = words.size() - 1;
  for (std::size_t i = last; i-- > begin;) {
    TextWord& word = words[i];
    std::uint32_t bytes = word.length;
    unsigned more = 0;
    if (word.end == TextWord::SPACE && i + 1 < last) {
      bytes += 1u + words[i + 1].run_bytes;
      more = 1u + words[i + 1].run_words;
    }
    word.run_bytes = static_cast<std::uint16_t>(bytes < 0xFFFF ? bytes : 0xFFFF);
    word.run_words = static_cast<std::uint8_t>(more < 0xFF ? more : 0xFF);
  }
}

StringWords split_strings(const std::vector<std::string>& strings) {
  StringWords split;
  std::size_t bytes = 0;
  for (const std::string& text : strings) bytes += text.size();
  // About one word in five or six characters of text: room for the common case at once.
  split.words.reserve(strings.size() + bytes / 4);
  split.first.reserve(strings.size() + 1);
  for (const std::string& text : strings) {
    split.first.push_back(static_cast<std::uint32_t>(split.words.size()));
    split_words(text, split.words);
  }
  split.first.push_back(static_cast<std::uint32_t>(split.words.size()));
  return split;
}

Console::Console(const Console& other)
    : io_(other.io_),
      input_(other.input_),
      transcript_(other.transcript_),
      echo_(other.echo_),
      page_(other.page_),
      wordlen_(other.wordlen_),
      column_(other.column_),
      linecount_(other.linecount_),
      continued_(other.continued_),
      line_cut_(other.line_cut_),
      typed_length_(other.typed_length_),
      typed_rest_(other.typed_rest_) {
  std::memcpy(wordbuf_, other.wordbuf_, sizeof wordbuf_);
  std::memcpy(linebuf_, other.linebuf_, sizeof linebuf_);
}

Console& Console::operator=(const Console& other) {
  if (this == &other) return *this;
  flush();
  io_ = other.io_;
  input_ = other.input_;
  transcript_ = other.transcript_;
  echo_ = other.echo_;
  page_ = other.page_;
  std::memcpy(wordbuf_, other.wordbuf_, sizeof wordbuf_);
  wordlen_ = other.wordlen_;
  column_ = other.column_;
  linecount_ = other.linecount_;
  continued_ = other.continued_;
  std::memcpy(linebuf_, other.linebuf_, sizeof linebuf_);
  line_cut_ = other.line_cut_;
  typed_length_ = other.typed_length_;
  typed_rest_ = other.typed_rest_;
  return *this;
}

Console::~Console() {
  flush();
  if (output_holder == this) output_holder = nullptr;
}

void Console::set_io(ConsoleIo io) {
  flush();
  io_ = std::move(io);
}

void Console::set_page(int width, int height) {
  const std::size_t w = static_cast<std::size_t>(std::clamp(width, 0, MAX_SCREEN_WIDTH));
  const std::uint64_t lines = static_cast<std::uint64_t>(std::max(height, 0));
  if (w == static_cast<std::size_t>(SCREEN_WIDTH)) {
    // The layout of old, kept byte for byte.
    page_ = {w, w, 0, STANDARD_CUT, w + 1, w, w, lines};
  } else if (w != 0) {
    // A run never ends at column 0, so fit_edge 0 never applies.
    page_ = {w, w, 1, w + 1, w + 1, w + 1, 0, lines};
  } else {
    // Runs are copied whole while they are short; past that, word by word. Below 510 bytes a
    // run has fewer than 255 words, so its counts are exact (split_words saturates them).
    page_ = {0, SIZE_MAX, 0, WORDBUF_SIZE, WORDBUF_SIZE, 510, 0, lines};
  }
}

void Console::flush() {
  if (outlen_ == 0) return;
  const std::string_view held(out_.get(), outlen_);
  pass_over();
  if (transcript_->on()) transcript_->record(held);
}

void Console::claim_output() {
  if (!io_.hold || output_holder == this) return;
  if (output_holder != nullptr) output_holder->flush();
  output_holder = this;
  set_fatal_flush(flush_output_holder);
}

void Console::make_room() {
  if (out_ == nullptr) {
    out_ = std::make_unique_for_overwrite<char[]>(OUTBUF_SIZE);
    outcap_ = OUTBUF_SIZE;
  } else {
    flush();
  }
}

void Console::put(std::string_view bytes) {
  reserve(bytes.size());
  std::memcpy(out_.get() + outlen_, bytes.data(), bytes.size());
  outlen_ += bytes.size();
}

void Console::newline() {
  put_char('\n');
  column_ = 0;
  if (++linecount_ == page_.lines) pause();
}

// The pause is no part of the transcript: what came before it is handed over first, and the
// pause itself goes to the write hook alone.
void Console::pause() {
  const bool recording = transcript_->on();
  if (recording) flush();
  put("MORE...");
  if (io_.wait_key) {
    if (recording)
      pass_over();
    else
      flush();
    io_.wait_key();
  }
  put("\r       \r");
  if (recording) pass_over();
  linecount_ = 0;
}

void Console::pass_over() {
  std::size_t n = outlen_;
  outlen_ = 0;
  io_.write({out_.get(), n});
}

// The word has filled wordbuf (or, as the rest of a cut word, passed a screen line): its first
// width characters get a line of their own and the rest goes on collecting. With width 0 the
// whole buffer goes out on the line as it stands, the separating space before the first piece.
void Console::print_word_piece() {
  if (page_.width == 0) {
    if (!continued_ && column_ != 0) {
      put_char(' ');
      ++column_;
    }
    put({wordbuf_, wordlen_});
    column_ += wordlen_;
    wordlen_ = 0;
    continued_ = true;
    return;
  }
  if (column_ != 0) newline();
  put({wordbuf_, page_.width});
  newline();
  wordlen_ = static_cast<std::uint16_t>(wordlen_ - page_.width);
  std::memmove(wordbuf_, wordbuf_ + page_.width, wordlen_);
  continued_ = true;
}

void Console::putc(char c) {
  claim_output();
  take(c);
  done();
}

void Console::take(char c) {
  if (c != ' ' && c != '\n') {
    wordbuf_[wordlen_++] = c;
    if (wordlen_ == (continued_ ? page_.cut_more : page_.cut)) print_word_piece();
    return;
  }
  if (continued_) {
    // The last piece of a cut word starts its line (or, with width 0, follows the word's
    // other pieces): no wrap test, no separating space.
    put({wordbuf_, wordlen_});
    column_ += wordlen_;
    continued_ = false;
  } else {
    if (moves(wordlen_)) newline();
    if (column_ != 0) {
      put_char(' ');
      ++column_;
    }
    if (wordlen_ > 0) put({wordbuf_, wordlen_});
    column_ += wordlen_;
  }
  wordlen_ = 0;
  if (c == '\n') newline();
}

void Console::puts(std::string_view text) {
  claim_output();
  // A NUL ends the text, as it ends the C string that a game file's string is kept as.
  for (char c : text) {
    if (c == '\0') break;
    take(c);
  }
  done();
}

void Console::put_word(const char* word, const TextWord& w) {
  reserve(w.length + 1);
  if (moves(w.length)) newline();
  if (column_ != 0) {
    out_[outlen_++] = ' ';
    ++column_;
  }
  std::memcpy(out_.get() + outlen_, word, w.length);
  outlen_ += w.length;
  column_ += w.length;
  if (w.end == TextWord::NEWLINE) newline();
}

// Word by word, as take() would print them character by character: a run of words that fits on
// the current line is the text's own bytes (with the separating space before it when the line
// has text already), and is copied in one piece.
void Console::puts(std::string_view text, std::span<const TextWord> words) {
  claim_output();
  const char* at = text.data();
  const TextWord* w = words.data();
  const TextWord* last = w + words.size() - 1;
  if (wordlen_ != 0 || continued_) {
    // The first word joins the one pending.
    for (const char* end = at + w->length; at != end; ++at) take(*at);
    if (w == last) return done();
    take(w->end == TextWord::SPACE ? ' ' : '\n');
    ++at;
    ++w;
  }
  for (; w != last; ++w) {
    if (w->length >= page_.cut) {
      for (const char* end = at + w->length; at != end; ++at) take(*at);
      take(w->end == TextWord::SPACE ? ' ' : '\n');
      ++at;
      continue;
    }
    if (column_ == 0 && w->length == 0) {
      // A separator at the start of a line prints nothing but its own line end.
      if (w->end == TextWord::NEWLINE) newline();
      ++at;
      continue;
    }
    // Where the run would end. At the standard width the first word's test is column +
    // length > 78, every later word's the column before its separating space + length > 78,
    // so a run may end at column 79 unless it is one word at the start of a line.
    std::size_t fit = column_ + (column_ != 0 ? 1u : 0u) + w->run_bytes;
    if (fit < page_.fit_below || (fit == page_.fit_edge && (column_ != 0 || w->run_words != 0))) {
      reserve(w->run_bytes + 1u);
      if (column_ != 0) out_[outlen_++] = ' ';
      std::memcpy(out_.get() + outlen_, at, w->run_bytes);
      outlen_ += w->run_bytes;
      column_ = fit;
      at += w->run_bytes + 1;
      w += w->run_words;
      if (w->end == TextWord::NEWLINE) newline();
      continue;
    }
    put_word(at, *w);
    at += w->length + 1;
  }
  if (last->length < page_.cut) {
    std::memcpy(wordbuf_, at, last->length);
    wordlen_ = static_cast<std::uint16_t>(last->length);
  } else {
    for (const char* end = at + last->length; at != end; ++at) take(*at);
  }
  done();
}

void Console::putnum(int value) {
  claim_output();
  // The digits join the word pending, as every other character does.
  char digits[8];
  char* end = digits + sizeof digits;
  char* first = end;
  int n = static_cast<std::int16_t>(value);
  unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) *--first = '-';
  for (; first != end; ++first) take(*first);
  done();
}


bool Console::readline(char* buffer, std::size_t size) {
  linecount_ = 0;
  column_ = 0;
  if (input_ == nullptr) {
    if (io_.editor != nullptr) return read_edited(buffer, size);
    if (io_.read_line) return read_hooked(buffer, size);
  }
  flush();
  std::fflush(stdout);
  std::FILE* in = input_ != nullptr ? input_ : stdin;
  int c = std::getc(in);
  if (c == EOF) return false;
  std::size_t length = 0;
  line_cut_ = false;
  // What does not fit is dropped, unless the echo or the transcript is to show the whole line.
  const bool keep_rest = echo_ || transcript_->on();
  typed_rest_.clear();
  for (; c != EOF && c != '\n'; c = std::getc(in)) {
    if (length + 1 < size) {
      buffer[length++] = static_cast<char>(c);
    } else {
      line_cut_ = true;
      if (keep_rest) typed_rest_.push_back(static_cast<char>(c));
    }
  }
  buffer[length] = '\0';
  typed_length_ = length;
  return true;
}

// The prompt is what was printed since the last line end (or the carriage return that wipes
// the MORE prompt): the editor shows it, so that it knows where the typed line starts on the
// screen. A word still collecting is not printed yet, as when reading plainly.
bool Console::read_edited(char* buffer, std::size_t size) {
  std::string_view held(out_.get(), outlen_);
  std::size_t line_start = held.find_last_of("\r\n");
  std::size_t shown = line_start == std::string_view::npos ? 0 : line_start + 1;
  std::string prompt(held.substr(shown));
  outlen_ = shown;
  flush();
  // The transcript gets the prompt as it gets every other text shown.
  if (transcript_->on()) transcript_->record(prompt);
  std::fflush(stdout);
  std::optional<std::string_view> line = io_.editor->read(prompt);
  if (!line) return false;
  take_line(*line, buffer, size);
  return true;
}

bool Console::read_hooked(char* buffer, std::size_t size) {
  flush();
  std::fflush(stdout);
  std::optional<std::string> line = io_.read_line(size);
  if (!line) return false;
  take_line(*line, buffer, size);
  return true;
}

void Console::take_line(std::string_view line, char* buffer, std::size_t size) {
  line_cut_ = line.size() >= size;
  std::size_t length = line_cut_ ? size - 1 : line.size();
  std::memcpy(buffer, line.data(), length);
  buffer[length] = '\0';
  typed_length_ = length;
  typed_rest_.clear();
  if (line_cut_ && (echo_ || transcript_->on())) typed_rest_.assign(line.substr(length));
}

void Console::remember_line() {
  if (io_.editor != nullptr && input_ == nullptr) io_.editor->remember_last();
}

void Console::getline() {
  if (!readline(linebuf_, LINEBUF_SIZE)) {
    if (io_.end_line_at_end_of_input) {
      claim_output();
      put_char('\n');
      flush();
    }
    std::fflush(stdout);
    end_program(0);
  }
  if (echo_ || transcript_->on()) record_typed();
}

// The echo is shown like any other output (and so reaches the transcript with it); without
// it, the typed line goes to the transcript alone, after everything shown before it.
void Console::record_typed() {
  const std::string_view kept(linebuf_, typed_length_);
  if (echo_) {
    claim_output();
    put(kept);
    // The rest of a cut line may be longer than the output buffer.
    for (std::string_view rest = typed_rest_; !rest.empty();) {
      std::string_view piece = rest.substr(0, OUTBUF_SIZE);
      put(piece);
      rest.remove_prefix(piece.size());
    }
    put_char('\n');
    done();
  } else {
    transcript_->record(kept);
    transcript_->record(typed_rest_);
    transcript_->record("\n");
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
