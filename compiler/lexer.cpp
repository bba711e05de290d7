#include "compiler/lexer.h"

#include "support/text.h"

namespace {

bool is_space(int c) { return (c >= 9 && c <= 13) || c == 32; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Drops carriage returns and ends the text at a byte 26, in place, so the source is held once.
std::string source_text(std::string&& bytes) {
  std::size_t kept = 0;
  for (char c : bytes) {
    if (c == 26) break;
    if (c != '\r') bytes[kept++] = c;
  }
  bytes.resize(kept);
  return std::move(bytes);
}

}  // namespace

Lexer::Lexer(Names& names, std::string source) : names_(names), source_(source_text(std::move(source))) {
  next_char();
}

void Lexer::next_char() {
  if (position_ < source_.size()) {
    ch_ = static_cast<unsigned char>(source_[position_++]);
    if (ch_ == '\n') ++line_;
  } else {
    ch_ = -1;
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

void Lexer::next_token() {
  for (;;) {
    while (is_space(ch_)) next_char();
    if (is_letter(ch_) || ch_ == '_') {
      std::size_t length = 0;
      do {
        if (!store(length, ch_ >= 'A' && ch_ <= 'Z' ? ch_ + 32 : ch_)) return fail(LexError::IDENTIFIER_TOO_LONG);
        next_char();
      } while (is_letter(ch_) || is_digit(ch_) || ch_ == '_');
      token_ = T_IDENT;
      value_.name = names_.intern(std::string_view(text_.data(), length));
      return;
    }
    if (is_digit(ch_)) {
      std::size_t length = 0;
      std::uint16_t number = 0;
      do {
        if (!store(length, ch_)) return fail(LexError::NUMBER_TOO_LONG);
        number = static_cast<std::uint16_t>(number * 10 + (ch_ - '0'));
        next_char();
      } while (is_digit(ch_));
      token_ = T_NUMBER;
      value_.number = static_cast<std::int16_t>(number);
      return;
    }
    switch (ch_) {
      case '"':
        scan_string();
        return;
      case '+': case '-': case '*': case '%': case '{': case '}': case '(': case ')':
        token_ = ch_;
        next_char();
        return;
      case -1:
        token_ = T_EOF;
        return;
      case '/':
        next_char();
        if (ch_ == '/') {
          while (ch_ != '\n' && ch_ != -1) next_char();
          continue;
        }
        if (ch_ == '*') {
          next_char();
          for (;;) {
            if (ch_ == -1) {
              token_ = T_EOF;
              return;
            }
            if (ch_ == '*') {
              next_char();
              if (ch_ == '/') break;
              continue;  // the character after a '*' is examined again
            }
            next_char();
          }
          next_char();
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
