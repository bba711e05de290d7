#include "compiler/lexer.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "compiler/diagnostics.h"
#include "support/checked.h"
#include "support/text.h"

int ch = -1;
int lineno = 1;
int token = T_EOF;
TokenValue tokval;

namespace {

constexpr std::size_t text_size = 10240;
char text[text_size];

std::string source;  // the whole source, carriage returns dropped, cut at the first byte 26
std::size_t source_pos = 0;

bool is_space(int c) { return (c >= 9 && c <= 13) || c == 32; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Takes the bytes of a source: carriage returns are dropped and a byte 26 ends the text, in
// place, so the source is held once.
void start(std::string&& bytes) {
  std::size_t kept = 0;
  for (char c : bytes) {
    if (c == 26) break;
    if (c != '\r') bytes[kept++] = c;
  }
  bytes.resize(kept);
  source = std::move(bytes);
  source_pos = 0;
  lineno = 1;
  token = T_EOF;
  tokval = {};
  next_char();
}

// Stores one byte of a token's text; fatal once the text would not fit the token buffer.
void store(std::size_t& length, int c, const char* too_long) {
  text[length++] = static_cast<char>(c);
  if (length >= text_size) compile_fatal("%s", too_long);
}

// A string literal, started with ch on its opening quote. Sets the token.
void scan_string() {
  std::size_t length = 0;
  for (;;) {
    next_char();
    if (ch == '"') {
      // Joining: only white space may stand between two parts of one literal.
      next_char();
      while (is_space(ch)) next_char();
      if (ch == '"') continue;
      text[length] = '\0';
      std::size_t n = std::strlen(text);
      char* copy = static_cast<char*>(checked_alloc(n + 1));
      std::memcpy(copy, text, n + 1);
      token = T_STRING;
      tokval.text = copy;
      return;
    }
    if (ch == -1) {
      token = T_EOF;
      return;
    }
    if (ch == '\n') {
      store(length, ' ', "String too long");
    } else if (ch == '\\') {
      next_char();
      if (ch == 'n' || ch == 'N') {
        store(length, '\n', "String too long");
      } else if (ch == '"') {
        store(length, '"', "String too long");
      } else {
        int first = ch;
        next_char();
        store(length, hex_byte(static_cast<char>(first), static_cast<char>(ch)), "String too long");
      }
    } else {
      store(length, ch, "String too long");
    }
  }
}

}  // namespace

void open_source(const char* name) {
  std::FILE* stream = checked_fopen(name, "r");
  // Read straight into the string: a regular file's size is known, so it takes one block of
  // exactly that size; anything else (or a file that grows meanwhile) grows it step by step.
  std::string bytes;
  struct stat info {};
  if (::fstat(::fileno(stream), &info) == 0 && S_ISREG(info.st_mode)) bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t length = 0;
  for (;;) {
    if (length == bytes.size()) bytes.resize(bytes.size() < (1u << 16) ? (1u << 16) : bytes.size() * 2);
    std::size_t got = std::fread(bytes.data() + length, 1, bytes.size() - length, stream);
    length += got;
    if (got == 0 || std::feof(stream) || std::ferror(stream)) break;
  }
  // A source that opens but cannot be read (a directory, say) is as unreadable as a missing one.
  if (std::ferror(stream)) fatal("ERROR - Can't open file %s in mode %s", name, "r");
  std::fclose(stream);
  bytes.resize(length);
  start(std::move(bytes));
}

void open_source_text(const std::string& bytes) { start(std::string(bytes)); }

std::size_t source_size() { return source.size(); }

void next_char() {
  if (source_pos < source.size()) {
    ch = static_cast<unsigned char>(source[source_pos++]);
    if (ch == '\n') ++lineno;
  } else {
    ch = -1;
  }
}

void next_token() {
  for (;;) {
    while (is_space(ch)) next_char();
    if (is_letter(ch) || ch == '_') {
      std::size_t length = 0;
      do {
        store(length, ch >= 'A' && ch <= 'Z' ? ch + 32 : ch, "Identifier too long");
        next_char();
      } while (is_letter(ch) || is_digit(ch) || ch == '_');
      text[length] = '\0';
      token = T_IDENT;
      tokval.name = intern(text);
      return;
    }
    if (is_digit(ch)) {
      std::size_t length = 0;
      std::uint16_t value = 0;
      do {
        store(length, ch, "Number too long");
        value = static_cast<std::uint16_t>(value * 10 + (ch - '0'));
        next_char();
      } while (is_digit(ch));
      token = T_NUMBER;
      tokval.number = static_cast<std::int16_t>(value);
      return;
    }
    switch (ch) {
      case '"':
        scan_string();
        return;
      case '+': case '-': case '*': case '%': case '{': case '}': case '(': case ')':
        token = ch;
        next_char();
        return;
      case -1:
        token = T_EOF;
        return;
      case '/':
        next_char();
        if (ch == '/') {
          while (ch != '\n' && ch != -1) next_char();
          continue;
        }
        if (ch == '*') {
          next_char();
          for (;;) {
            if (ch == -1) {
              token = T_EOF;
              return;
            }
            if (ch == '*') {
              next_char();
              if (ch == '/') break;
              continue;  // the character after a '*' is examined again
            }
            next_char();
          }
          next_char();
          continue;
        }
        token = '/';
        return;
      case '=': case '<': case '>': {
        int first = ch;
        next_char();
        if (ch == '=') {
          next_char();
          token = first * 256 + '=';
        } else {
          token = first;
        }
        return;
      }
      case '!':
        next_char();
        if (ch == '=') {
          next_char();
          token = T_NE;
          return;
        }
        compile_fatal("Bad character %c", '!');
      default:
        compile_fatal("Bad character %c", ch);
    }
  }
}

bool is_type_keyword() {
  return token == T_IDENT &&
         (tokval.name == keywords[K_INT] || tokval.name == keywords[K_STRING] || tokval.name == keywords[K_OBJECT]);
}

bool is_keyword(Keyword keyword) { return token == T_IDENT && tokval.name == keywords[keyword]; }

Name* expect_identifier() {
  if (token != T_IDENT) compile_fatal("Identifier expected");
  Name* name = tokval.name;
  next_token();
  return name;
}

void expect_keyword(Keyword keyword) {
  if (!is_keyword(keyword)) compile_fatal("\"%s\" expected", keywords[keyword]->text);
  next_token();
}

void expect_char(int code) {
  if (token != code) compile_fatal("%c expected", code);
  next_token();
}
