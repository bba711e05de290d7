// The lexer as a table of (source text, tokens it yields).
#include <gtest/gtest.h>

#include <string>

#include "compiler/compiler.h"
#include "compiler/lexer.h"

namespace {

// Why the lexer refused a token.
std::string error_name(const TokenValue& value) {
  switch (value.error) {
    case LexError::STRING_TOO_LONG: return "string too long";
    case LexError::IDENTIFIER_TOO_LONG: return "identifier too long";
    case LexError::NUMBER_TOO_LONG: return "number too long";
    case LexError::BAD_CHARACTER: return "bad character " + std::string(1, static_cast<char>(value.bad_character));
    case LexError::NONE: break;
  }
  return "none";
}

// Describes every token of the text, and the line count when the scan ends (at the end of the
// text or at a token the lexer refuses).
std::string scan(const std::string& text) {
  Names names;
  Lexer lexer(names, text);
  std::string out;
  for (lexer.next_token();; lexer.next_token()) {
    if (!out.empty()) out += ' ';
    const TokenValue& value = lexer.value();
    switch (lexer.token()) {
      case T_EOF: return out + "EOF@" + std::to_string(lexer.line());
      case T_ERROR: return out + "ERROR:" + error_name(value) + "@" + std::to_string(lexer.line());
      case T_IDENT: out += "id:" + std::string(value.name->text); break;
      case T_NUMBER: out += "num:" + std::to_string(value.number); break;
      case T_STRING: {
        out += "str:";
        for (char byte : value.text) {
          auto c = static_cast<unsigned char>(byte);
          if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
          } else {
            out += static_cast<char>(c);
          }
        }
        break;
      }
      case T_EQ: out += "=="; break;
      case T_LE: out += "<="; break;
      case T_GE: out += ">="; break;
      case T_NE: out += "!="; break;
      default: out += static_cast<char>(lexer.token());
    }
  }
}

struct LexCase {
  std::string source;
  std::string tokens;
};

// The token text holds 10239 bytes; one more is refused, with the line reached at that byte.
const std::string longest(10239, 'a');

TEST(Lexer, TokensOfSourceTexts) {
  const LexCase cases[] = {
      {"Door DOOR door", "id:door id:door id:door EOF@1"},
      {"WHILE While_2 _x9", "id:while id:while_2 id:_x9 EOF@1"},
      {"32767 32768 65535 65536 65537 0", "num:32767 num:-32768 num:-1 num:0 num:1 num:0 EOF@1"},
      {"12ab -5", "num:12 id:ab - num:5 EOF@1"},
      {"\"a\\nb\"", "str:a\\x0Ab EOF@1"},
      {"\"\\N\"", "str:\\x0A EOF@1"},
      {"\"\\\"\"", "str:\" EOF@1"},
      {"\"\\41\\42\"", "str:AB EOF@1"},
      {"\"\\0g\"", "str:\\x10 EOF@1"},
      {"\"x\\00y\"", "str:x EOF@1"},
      {"\"\\4\"\"", "str:\\xF2 EOF@1"},  // the second hex digit is taken even when it is a quote
      {"\"one\ntwo\"", "str:one two EOF@2"},
      {"\"ab\"  \n\t \"cd\" x", "str:abcd id:x EOF@2"},
      {"\"ab\" // c\n \"cd\"", "str:ab str:cd EOF@2"},
      {"\"ab\" /* c */ \"cd\"", "str:ab str:cd EOF@1"},
      {"\"never closed", "EOF@1"},
      {"x<=y x< =y x>=y x>y x==y x=y x!=y", "id:x <= id:y id:x < = id:y id:x >= id:y id:x > id:y id:x == id:y id:x = id:y id:x != id:y EOF@1"},
      {"+-*%{}()/", "+ - * % { } ( ) / EOF@1"},
      {"a/b a//b\nc", "id:a / id:b id:a id:c EOF@2"},
      {"a /* ** */ b /***/ c /* * / */ d", "id:a id:b id:c id:d EOF@1"},
      {"a /* never closed", "id:a EOF@1"},
      {"a\r\nb\r\r\n\x1A c", "id:a id:b EOF@3"},  // carriage returns dropped, byte 26 ends the text
      {"a\t\v\fb", "id:a id:b EOF@1"},
      {"\"\r\"", "str: EOF@1"},
      // Refused tokens end the scan where the fault is found.
      {"x ! y", "id:x ERROR:bad character !@1"},
      {"a\n!\nb", "id:a ERROR:bad character !@3"},  // the line feed after '!' has been read
      {"a @ b", "id:a ERROR:bad character @@1"},
      {longest + " b", "id:" + longest + " id:b EOF@1"},
      {longest + "a b", "ERROR:identifier too long@1"},
      {std::string(10239, '7') + " 8", "num:7281 num:8 EOF@1"},
      {std::string(10240, '7'), "ERROR:number too long@1"},
      {"\"" + longest + "\" b", "str:" + longest + " id:b EOF@1"},
      {"\"\n" + longest + "a\"", "ERROR:string too long@2"},
      {"\"" + longest + "\"\n\"a\"", "ERROR:string too long@2"},  // joined across the line feed
  };
  for (const LexCase& c : cases) EXPECT_EQ(scan(c.source), c.tokens) << "source: " << c.source;
}

TEST(Lexer, KeywordsAreInternedPointers) {
  Compiler compiler("Print PRINT player", stdout);
  compiler.next_token();
  EXPECT_TRUE(compiler.is_keyword(K_PRINT));
  Name* first = compiler.value().name;
  compiler.next_token();
  EXPECT_EQ(compiler.value().name, first);
  compiler.next_token();
  EXPECT_TRUE(compiler.is_keyword(K_PLAYER));
  EXPECT_FALSE(compiler.is_type_keyword());
}

TEST(Lexer, EachCompilationInternsItsOwnNames) {
  // A name's table indices describe one compilation, so another compilation's name of the
  // same spelling is a different Name.
  Names first;
  Name* door = first.intern("door");
  door->global = 7;
  Names second;
  Name* other = second.intern("door");
  EXPECT_NE(other, door);
  EXPECT_EQ(other->global, -1);
  EXPECT_EQ(first.intern("door"), door);
  EXPECT_STREQ(second.keyword(K_WHILE)->text, "while");
}

}  // namespace
