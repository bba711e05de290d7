#include "compiler/lexer.h"

#include <array>

#include "support/text.h"

namespace {

// The classes of the lookahead's values, -1 (the end) to 255, as bits.
enum : std::uint8_t { SPACE = 1, LETTER = 2, DIGIT = 4, UNDERSCORE = 8, CAPITAL = 16, SINGLE = 32 };
constexpr std::array<std::uint8_t, 257> char_classes = [] {
  std::array<std::uint8_t, 257> classes{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t bits = 0;
    if ((c >= 9 && c <= 13) || c == 32) bits |= SPACE;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) bits |= LETTER;
    if (c >= 'A' && c <= 'Z') bits |= CAPITAL;
    if (c >= '0' && c <= '9') bits |= DIGIT;
    if (c == '_') bits |= UNDERSCORE;
    // A token of one character whatever follows it.
    for (char single : {'+', '-', '*', '%', '{', '}', '(', ')'})
      if (c == single) bits |= SINGLE;
    classes[static_cast<std::size_t>(c + 1)] = bits;
  }
  return classes;
}();

// The class bits of a lookahead value (-1 to 255) or of a byte of the text.
std::uint8_t char_class(int c) { return char_classes[static_cast<std::size_t>(c + 1)]; }
std::uint8_t byte_class(char c) { return char_classes[static_cast<std::size_t>(static_cast<unsigned char>(c)) + 1]; }

bool is_space(int c) { return (char_class(c) & SPACE) != 0; }


}  // namespace

Lexer::Lexer(Names& names, std::string source) : Lexer(names, Source(std::move(source))) {}

Lexer::Lexer(Names& names, Source source) : names_(names), main_(std::move(source)), source_(&main_) {
  data_ = source_->data();
  end_ = source_->end();
  next_char();
}

void Lexer::push_source(Source source, const SourceName* name) {
  outer_.push_back(Outer{position_, ch_, line_, label_});
  included_.push_back(std::make_unique<Source>(std::move(source)));
  source_ = included_.back().get();
  label_ = name;
  data_ = source_->data();
  end_ = source_->end();
  position_ = 0;
  line_ = 1;
  next_char();
}

bool Lexer::pop_source() {
  if (outer_.empty()) return false;
  const Outer outer = outer_.back();
  outer_.pop_back();
  included_.pop_back();
  source_ = included_.empty() ? &main_ : included_.back().get();
  data_ = source_->data();
  end_ = source_->end();
  position_ = outer.position;
  ch_ = outer.ch;
  line_ = outer.line;
  label_ = outer.label;
  return true;
}

bool Lexer::scan_include() {
  read_ahead();
  static constexpr std::string_view word = "include";
  if (end_ - position_ < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = data_[position_ + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != word[i]) return false;
  }
  std::size_t after = position_ + word.size();
  if (after < end_ && (byte_class(data_[after]) & (LETTER | DIGIT | UNDERSCORE)) != 0) return false;
  value_.directive_line = line_;
  token_ = T_INCLUDE;
  next_char_at(after);
  return true;
}

void Lexer::next_char_reading() {
  while (position_ == end_ && !source_->complete()) {
    position_ -= source_->read_more(position_ > 0 ? position_ - 1 : 0);
    end_ = source_->end();
  }
  if (position_ < end_) {
    next_char();
  } else {
    ch_ = -1;
  }
}

void Lexer::read_ahead() {
  while (!source_->complete() && end_ - position_ < text_size) {
    position_ -= source_->read_more(position_ > 0 ? position_ - 1 : 0);
    end_ = source_->end();
  }
}

void Lexer::fail(LexError error, int character) {
  token_ = T_ERROR;
  value_.error = error;
  value_.bad_character = character;
}

// Stores one byte of a token's text; false once the text would not fit the token buffer.
bool Lexer::store(std::size_t& length, int c) {
  text_[length++] = static_cast<char>(c);
  return length < text_size;
}

// An identifier, started with the lookahead on its first character: scanned in the source's
// text, lower-cased (into the token buffer only when it has a capital) and hashed as it goes.
// Sets the token.
void Lexer::scan_identifier() {
  read_ahead();
  const auto* start = reinterpret_cast<const unsigned char*>(data_) + position_ - 1;
  const auto* limit = reinterpret_cast<const unsigned char*>(data_) + end_;
  const unsigned char* p = start;
  std::uint32_t hash = name_hash_start;
  bool capitals = false;
  for (; p < limit; ++p) {
    std::uint8_t bits = char_classes[static_cast<std::size_t>(*p) + 1];
    if ((bits & (LETTER | DIGIT | UNDERSCORE)) == 0) break;
    unsigned c = *p;
    if (bits & CAPITAL) {
      c += 32;
      capitals = true;
    }
    hash = name_hash_step(hash, static_cast<unsigned char>(c));
  }
  auto length = static_cast<std::size_t>(p - start);
  if (length >= text_size) return fail(LexError::IDENTIFIER_TOO_LONG);
  std::string_view text(reinterpret_cast<const char*>(start), length);
  if (capitals) {
    for (std::size_t i = 0; i < length; ++i) {
      char c = text[i];
      text_[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    text = std::string_view(text_.data(), length);
  }
  token_ = T_IDENT;
  // Eight bytes can be read from the text when it is in the token buffer or has as many bytes
  // of the source after its start.
  if (capitals || limit - start >= 8) {
    value_.name = names_.intern_padded(text, hash);
  } else {
    value_.name = names_.intern(text, hash);
  }
  next_char_at(static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(data_)));
}

// A number, started with the lookahead on its first digit; it wraps around in 16 bits.
void Lexer::scan_number() {
  read_ahead();
  const char* start = data_ + position_ - 1;
  const char* limit = data_ + end_;
  const char* p = start;
  std::uint16_t number = 0;
  for (; p < limit && (byte_class(*p) & DIGIT) != 0; ++p) number = static_cast<std::uint16_t>(number * 10 + (*p - '0'));
  if (static_cast<std::size_t>(p - start) >= text_size) return fail(LexError::NUMBER_TOO_LONG);
  token_ = T_NUMBER;
  value_.number = static_cast<std::int16_t>(number);
  next_char_at(static_cast<std::size_t>(p - data_));
}

// A string literal, started with the lookahead on its opening quote. Sets the token.
void Lexer::scan_string() {
  std::size_t length = 0;
  for (;;) {
    next_char();
    int c = ch_;
    if (c == '"') {
      // Joining: only white space may stand between two parts of one literal.
      next_char();
      while (is_space(ch_)) next_char();
      if (ch_ == '"') continue;
      text_[length] = '\0';
      token_ = T_STRING;
      value_.text = std::string_view(text_.data());  // up to the first zero byte
      return;
    }
    if (c == -1) {
      token_ = T_EOF;
      return;
    }
    if (c == '\n') {
      c = ' ';
    } else if (c == '\\') {
      next_char();
      if (ch_ == 'n' || ch_ == 'N') {
        c = '\n';
      } else if (ch_ == '"') {
        c = '"';
      } else {
        int first = ch_;
        next_char();
        c = hex_byte(static_cast<char>(first), static_cast<char>(ch_));
      }
    }
    if (!store(length, c)) return fail(LexError::STRING_TOO_LONG);
  }
}

// Skips white space from the lookahead on: runs of it are scanned in the text, line feeds
// counted as they pass.
void Lexer::skip_space() {
  while (is_space(ch_)) {
    const char* p = data_ + position_;
    const char* end = data_ + end_;
    int lines = 0;
    for (; p < end && (byte_class(*p) & SPACE) != 0; ++p) lines += *p == '\n';
    line_ += lines;
    next_char_at(static_cast<std::size_t>(p - data_));
  }
}

void Lexer::next_token() {
  for (;;) {
    skip_space();
    std::uint8_t bits = char_class(ch_);
    if (bits & (LETTER | UNDERSCORE)) return scan_identifier();
    if (bits & DIGIT) return scan_number();
    // Tested before the switch: a conditional branch is better predicted than the switch's
    // jump, and these are the commonest tokens after identifiers and numbers.
    if (bits & SINGLE) {
      token_ = ch_;
      next_char();
      return;
    }
    switch (ch_) {
      case '"':
        scan_string();
        if (token_ == T_EOF && pop_source()) continue;
        return;
      case -1:
        if (pop_source()) continue;
        token_ = T_EOF;
        return;
      case '#':
        if (scan_include()) return;
        return fail(LexError::BAD_CHARACTER, '#');
      case '/':
        next_char();
        if (ch_ == '/') {
          while (ch_ != '\n' && ch_ != -1) next_char();
          continue;
        }
        if (ch_ == '*') {
          next_char();
          // A comment still open at the end of a text ends with it (the loop takes the end).
          while (ch_ != -1) {
            if (ch_ == '*') {
              next_char();
              if (ch_ == '/') {
                next_char();
                break;
              }
              continue;  // the character after a '*' is examined again
            }
            next_char();
          }
          continue;
        }
        token_ = '/';
        return;
      case '=': case '<': case '>': {
        int first = ch_;
        next_char();
        if (ch_ == '=') {
          next_char();
          token_ = first * 256 + '=';
        } else {
          token_ = first;
        }
        return;
      }
      case '!':
        next_char();
        if (ch_ == '=') {
          next_char();
          token_ = T_NE;
          return;
        }
        return fail(LexError::BAD_CHARACTER, '!');
      default:
        return fail(LexError::BAD_CHARACTER, ch_);
    }
  }
}
