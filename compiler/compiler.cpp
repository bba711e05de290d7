/*
 * Builds a compilation and turns refused or unexpected tokens into diagnostics. The expect
 * routines check the current token, then advance through next_token, which passes a lexer error to
 * refuse_token. Errors take their line and file from the lexer's position, except in fatal_at,
 * where the caller gives them.
 */
#include "compiler/compiler.h"

#include <cstdarg>

namespace {

// A null file stands for the main source and stays a null label.
const char* label_of(const SourceName* file) { return file == nullptr ? nullptr : file->label.c_str(); }

}  // namespace

Compiler::Compiler(std::string source, std::FILE* messages, IncludeSettings settings)
    : Compiler(Source(std::move(source)), messages, std::move(settings)) {}

Compiler::Compiler(Source source, std::FILE* messages, IncludeSettings settings)
    : lexer(names, std::move(source)), diagnostics(messages), include_settings(std::move(settings)),
      included(include_settings.main_path) {}

void Compiler::error(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  diagnostics.error(lexer.line(), label_of(lexer.source_name()), format, args);
  va_end(args);
}

void Compiler::fatal(const char* format, ...) {
  // fatal_at does not return, so this message replaces the caller's.
  if (token() == T_INCLUDE)
    fatal_at(value().directive_line, lexer.source_name(), "#include must stand where a declaration may start");
  std::va_list args;
  va_start(args, format);
  diagnostics.fatal(lexer.line(), label_of(lexer.source_name()), format, args);
}

void Compiler::fatal_at(int line, const SourceName* file, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  diagnostics.fatal(line, label_of(file), format, args);
}

void Compiler::refuse_token() {
  switch (value().error) {
    case LexError::STRING_TOO_LONG: fatal("String too long");
    case LexError::IDENTIFIER_TOO_LONG: fatal("Identifier too long");
    case LexError::NUMBER_TOO_LONG: fatal("Number too long");
    case LexError::BAD_CHARACTER: fatal("Bad character %c", value().bad_character);
    case LexError::NONE: break;
  }
  // Reached only if the lexer gave T_ERROR without a reason; every other case ends in fatal, which
  // does not return.
  report_assertion("value().error != LexError::NONE", "umc", __LINE__);
}

Name* Compiler::expect_identifier() {
  if (token() != T_IDENT) fatal("Identifier expected");
  // Saved first, because next_token overwrites the current value.
  Name* name = value().name;
  next_token();
  return name;
}

void Compiler::expect_keyword(Keyword keyword) {
  if (!is_keyword(keyword)) fatal("\"%s\" expected", names.keyword(keyword)->text);
  next_token();
}

void Compiler::expect_char(int code) {
  if (token() != code) fatal("%c expected", code);
  next_token();
}
