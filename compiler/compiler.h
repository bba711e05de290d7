// One compilation: the interned names, the lexer over the source, the diagnostics, the tables,
// the code generator's state and the parser's nesting state. Every routine of the compiler
// works on the Compiler it is given, so two compilations in one process share nothing.
//
// The token helpers here are the parser's view of the lexer: a token the lexer refuses is a
// fatal error at the line the scan has reached, and so is any other token where the grammar
// wants a particular one.
#pragma once

#include <cstdio>
#include <string>

#include "compiler/codegen.h"
#include "compiler/diagnostics.h"
#include "compiler/include.h"
#include "compiler/lexer.h"
#include "compiler/names.h"
#include "compiler/nesting.h"
#include "compiler/tables.h"

struct Compiler {
  // A compilation of the source's bytes, reporting to messages, its `#include` directives
  // searched as the settings say.
  Compiler(std::string source, std::FILE* messages, IncludeSettings settings = {});
  Compiler(Source source, std::FILE* messages, IncludeSettings settings = {});
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  Names names;
  Lexer lexer;
  Diagnostics diagnostics;
  Tables tables;
  CodeGen code;
  Nesting nesting;
  IncludeSettings include_settings;
  IncludedFiles included;
  bool started = false;  // whether compile has read the first token

  // Diagnostics at the line the scan has reached, in the file it is in. A fatal error met on
  // an `#include` that stands inside a declaration is reported as that.
  void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  [[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A fatal error at a line of a given file (null: the main source).
  [[noreturn]] void fatal_at(int line, const SourceName* file, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  // The current token.
  int token() const { return lexer.token(); }
  const TokenValue& value() const { return lexer.value(); }

  void next_token() {
    lexer.next_token();
    if (lexer.token() == T_ERROR) refuse_token();
  }

  bool is_keyword(Keyword keyword) const { return token() == T_IDENT && value().name->keyword == keyword; }
  bool is_type_keyword() const {
    if (token() != T_IDENT) return false;
    Keyword keyword = value().name->keyword;
    return keyword == K_INT || keyword == K_STRING || keyword == K_OBJECT;
  }

  // Each consumes the token it wants, or ends with a fatal error.
  Name* expect_identifier();
  void expect_keyword(Keyword keyword);
  void expect_char(int code);

 private:
  // The fatal error for the T_ERROR token the lexer has just produced.
  [[noreturn]] void refuse_token();
};

// Ends compilation with a fatal error when the stack the parser runs on is nearly used up (see
// nesting.h). Inline, at every level of the parser's recursion: the frame measured is that of
// the routine it is inlined into, a few hundred bytes at most above where a call would measure
// (the stack's reserve is a quarter of it, and a megabyte more).
inline void check_stack(Compiler& compiler) {
  if (compiler.nesting.stack.nearly_full_at(__builtin_frame_address(0))) nesting_too_deep(compiler);
}
