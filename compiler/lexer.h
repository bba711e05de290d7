// The lexer: one current token and one character of lookahead over the source text.
//
// The source is read as text: every carriage-return byte is dropped and a byte 26 ends it.
// Identifiers are lower-cased and interned; numbers wrap around in 16 bits; string literals
// take their escapes (\n, \", and two hex digits) and adjacent literals separated only by
// white space are joined. `lineno` counts the line feeds read so far, plus one; since the
// lexer always holds the character after the current token, a diagnostic names the line the
// scan has reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compiler/names.h"

enum Token : int {
  T_EOF = -1,
  T_IDENT = 0,
  T_NUMBER = 1,
  T_STRING = 2,
  T_EQ = 0x3D3D,
  T_LE = 0x3C3D,
  T_GE = 0x3E3D,
  T_NE = 0x213D,
};

extern int ch;       // lookahead: a byte 0 to 255, or -1 at end of file
extern int lineno;   // 1 at start, plus one for every line feed read
extern int token;    // kind of the current token: a Token or a one-character operator
struct TokenValue {
  Name* name = nullptr;       // T_IDENT
  std::int16_t number = 0;    // T_NUMBER
  const char* text = nullptr; // T_STRING: a heap copy, up to the literal's first zero byte
};
extern TokenValue tokval;

// Opens the source file (mode "r") and reads its first character.
void open_source(const char* name);
// Starts scanning the given source text instead of a file (the text is used as a file's bytes).
void open_source_text(const std::string& text);
// The length of the source text being scanned, carriage returns dropped.
std::size_t source_size();

void next_char();
void next_token();

bool is_type_keyword();
bool is_keyword(Keyword keyword);
Name* expect_identifier();
void expect_keyword(Keyword keyword);
void expect_char(int code);
