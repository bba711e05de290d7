// The lexer: one current token and one character of lookahead over a source text.
//
// The source is read as text: every carriage-return byte is dropped and a byte 26 ends it.
// Identifiers are lower-cased and interned; numbers wrap around in 16 bits; string literals
// take their escapes (\n, \", and two hex digits) and adjacent literals separated only by
// white space are joined. `line` counts the line feeds read so far, plus one; since the lexer
// always holds the character after the current token, it is the line the scan has reached.
//
// The lexer reports nothing itself: a token it cannot take is the token T_ERROR, with the
// reason in its value, and the scan stops there (the line stays where the fault was found).
//
// `#include`, in any case of its letters and followed by a character that cannot continue a
// name, is the token T_INCLUDE; any other `#` is a bad character, as it always was. The parser
// may then start reading another source where the scan stands (push_source): its tokens come
// next, with lines counted from 1 in it, and at its end the scan goes on where it stood. The
// end of an included text ends a token or comment still open in it, as the end of the main
// text does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/names.h"
#include "compiler/source.h"

enum Token : int {
  T_ERROR = -2,
  T_EOF = -1,
  T_IDENT = 0,
  T_NUMBER = 1,
  T_STRING = 2,
  T_INCLUDE = 3,
  T_EQ = 0x3D3D,
  T_LE = 0x3C3D,
  T_GE = 0x3E3D,
  T_NE = 0x213D,
};

// Why the current token is T_ERROR.
enum class LexError { NONE, STRING_TOO_LONG, IDENTIFIER_TOO_LONG, NUMBER_TOO_LONG, BAD_CHARACTER };

struct TokenValue {
  Name* name = nullptr;     // T_IDENT
  std::int16_t number = 0;  // T_NUMBER
  // T_STRING: the literal up to its first zero byte; valid until the next token is read.
  std::string_view text;
  LexError error = LexError::NONE;  // T_ERROR
  int bad_character = 0;            // T_ERROR with BAD_CHARACTER: the byte refused
  int directive_line = 0;           // T_INCLUDE: the line its `#` stands on
};

class Lexer {
 public:
  // Scans the bytes of a source, interning identifiers into names; the first character is
  // read, no token yet (the current token is T_EOF until next_token).
  Lexer(Names& names, std::string source);
  Lexer(Names& names, Source source);
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  void next_token();
  // Gives the source's text back once the last token (T_EOF) is read.
  void release_source() { source_->release(); }

  int token() const { return token_; }
  const TokenValue& value() const { return value_; }
  int line() const { return line_; }
  // The included file the scan is in (its names kept by the caller while the scan is in it);
  // null in the main source.
  const SourceName* source_name() const { return label_; }

  // Reads source next, from its first character, before what follows the current token; the
  // current token stays as it is until next_token.
  void push_source(Source source, const SourceName* name);
  // No less than the length of the source text, carriage returns dropped: that length for a
  // text in memory, the file's size for a file.
  std::size_t size() const { return main_.size_bound(); }

 private:
  // The longest token text, and one byte more, that a token may have.
  static constexpr std::size_t text_size = 10240;

  void next_char() {
    if (position_ < end_) {
      ch_ = static_cast<unsigned char>(data_[position_++]);
      if (ch_ == '\n') ++line_;
    } else {
      next_char_reading();
    }
  }
  void next_char_reading();
  // Takes the byte at offset of the text as the next character read: what setting the position
  // there and next_char() do, without going through the position in memory.
  void next_char_at(std::size_t offset) {
    if (offset < end_) {
      ch_ = static_cast<unsigned char>(data_[offset]);
      position_ = offset + 1;
      if (ch_ == '\n') ++line_;
    } else {
      position_ = offset;
      next_char_reading();
    }
  }
  // Inline in next_token, which calls it before every token.
  [[gnu::always_inline]] inline void skip_space();
  // Reads ahead until a whole token's longest text lies after the lookahead, or the source ends.
  void read_ahead();
  bool store(std::size_t& length, int c);
  void scan_identifier();
  void scan_number();
  void fail(LexError error, int character = 0);
  void scan_string();
  // At the end of an included text: goes back to the text that included it, the scan where it
  // stood. False in the main text, whose end is the end of the whole source.
  bool pop_source();
  // Whether the lookahead `#` starts `#include`; consumes it when it does.
  bool scan_include();

  // A text the scan left for an included one, and where in it the scan stood.
  struct Outer {
    std::size_t position;
    int ch;
    int line;
    const SourceName* label;
  };

  Names& names_;
  Source main_;
  std::vector<std::unique_ptr<Source>> included_;  // the included texts being read, innermost last
  Source* source_;                                 // the text being read: main_ or the innermost
  const char* data_ = nullptr;  // the source's text
  std::size_t end_ = 0;         // bytes of it read so far
  std::size_t position_ = 0;    // the byte after the lookahead
  int ch_ = -1;         // lookahead: a byte 0 to 255, or -1 at end of file
  int line_ = 1;        // 1 at start, plus one for every line feed read
  int token_ = T_EOF;   // kind of the current token: a Token or a one-character operator
  TokenValue value_;
  std::array<char, text_size> text_{};
  const SourceName* label_ = nullptr;  // the included file being read; null in the main text
  std::vector<Outer> outer_;     // the texts that include the one read, innermost last
};
