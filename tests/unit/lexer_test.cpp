// The lexer as a table of (source text, tokens it yields).
#include <gtest/gtest.h>

#include <string>

#include "compiler/lexer.h"

namespace {

// Describes every token of the text, and the line count when the scan ends.
std::string scan(const std::string& text) {
  intern_keywords();
  open_source_text(text);
  std::string out;
  for (next_token();; next_token()) {
    if (!out.empty()) out += ' ';
    switch (token) {
      case T_EOF: return out + "EOF@" + std::to_string(lineno);
      case T_IDENT: out += "id:" + std::string(tokval.name->text); break;
      case T_NUMBER: out += "num:" + std::to_string(tokval.number); break;
      case T_STRING: {
        out += "str:";
        for (const char* p = tokval.text; *p; ++p) {
          auto c = static_cast<unsigned char>(*p);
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
      default: out += static_cast<char>(token);
    }
  }
}

struct LexCase {
  const char* source;
  const char* tokens;
};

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
  };
  for (const LexCase& c : cases) EXPECT_EQ(scan(c.source), c.tokens) << "source: " << c.source;
}

TEST(Lexer, KeywordsAreInternedPointers) {
  intern_keywords();
  open_source_text("Print PRINT player");
  next_token();
  EXPECT_TRUE(is_keyword(K_PRINT));
  Name* first = tokval.name;
  next_token();
  EXPECT_EQ(tokval.name, first);
  next_token();
  EXPECT_TRUE(is_keyword(K_PLAYER));
  EXPECT_FALSE(is_type_keyword());
}

}  // namespace
