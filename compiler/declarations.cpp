// Declarations.
//
//   source      = { declaration }
//   declaration = type name                                   global variable
//               | "property" type name                        property
//               | "class" name phrase_list                     class
//               | "method" [type] name { argument } [ "verbs" phrase_list ] [string]
//                 "{" { type name } { statement } "}"          method
//   argument    = type name [ selector ]    a selector (an earlier method) only after object
//   phrase_list = "{" { phrase } "}"
//   phrase      = "{" { name } "}"
//   type        = "int" | "string" | "object"
#include "compiler/declarations.h"

#include "compiler/code.h"
#include "format/gamefile.h"

namespace {

int type_of_keyword(const Compiler& c) {
  if (c.value().name == c.names.keyword(K_INT)) return static_cast<int>(Type::INT);
  if (c.value().name == c.names.keyword(K_STRING)) return static_cast<int>(Type::STR);
  return static_cast<int>(Type::OBJECT);
}

// type name, with the current token on the type keyword.
Variable variable_declaration(Compiler& c) {
  Variable variable{nullptr, type_of_keyword(c)};
  c.next_token();
  variable.name = c.expect_identifier();
  return variable;
}

// "{" { name } "}": every word also enters the vocabulary.
Phrase phrase(Compiler& c) {
  Phrase result;
  c.expect_char('{');
  while (c.token() == T_IDENT) {
    Name* word = c.expect_identifier();
    c.tables.vocabulary.insert(word);
    result.words.push_back(word);
  }
  c.expect_char('}');
  return result;
}

// "{" { phrase } "}"
std::vector<Phrase> phrase_list(Compiler& c) {
  std::vector<Phrase> phrases;
  c.expect_char('{');
  while (c.token() == '{') phrases.push_back(phrase(c));
  c.expect_char('}');
  return phrases;
}

// type name [selector], with the current token on the type keyword.
void argument(Compiler& c, MethodRecord& method) {
  Argument result{nullptr, type_of_keyword(c), -1};
  c.next_token();
  result.name = c.expect_identifier();
  if (result.type == static_cast<int>(Type::OBJECT) && c.token() == T_IDENT && !c.is_keyword(K_VERBS)) {
    Name* selector = c.value().name;
    if (selector->method >= 0) {
      const MethodRecord& chosen = c.tables.methods[static_cast<std::size_t>(selector->method)];
      if (chosen.type != static_cast<int>(Type::INT))
        c.error("Selector method \"%s\" should be of int type", selector->text);
      if (!chosen.arguments.empty()) c.error("Selector method \"%s\" should not take arguments", selector->text);
      result.selector = selector->method;
      c.next_token();
    }
  }
  c.tables.add_argument(method, result);
}

// "method" [type] name { argument } [ "verbs" phrase_list ] [string]
//   "{" { type name } { statement } "}", with the current token on "method".
void method_declaration(Compiler& c) {
  MethodRecord method;
  c.tables.begin_scope();
  c.next_token();
  if (c.token() != T_IDENT) c.fatal("Identifier expected");
  if (c.is_type_keyword()) {
    method.type = type_of_keyword(c);
    c.next_token();
  }
  method.name = c.expect_identifier();
  for (int i = 0; i < method.name->nmethods; ++i) c.error("Method with duplicate name \"%s\"", method.name->text);
  while (c.is_type_keyword()) argument(c, method);
  if (c.is_keyword(K_VERBS)) {
    c.next_token();
    method.verbs = phrase_list(c);
    for (const Argument& a : method.arguments)
      if (a.type == static_cast<int>(Type::STR)) c.error("Method arguments may not be of string type");
  }
  if (c.token() == T_STRING) {
    method.message = c.tables.add_string(c.value().text);
    c.next_token();
  }
  c.expect_char('{');
  while (c.is_type_keyword()) {
    Variable local = variable_declaration(c);
    c.tables.add_local(method, local.name, local.type);
  }
  c.code.builder.clear();
  method.code = &c.code.builder;
  MethodRecord& current = c.tables.add_method(std::move(method));
  c.code.start_method();
  long total = 0;
  while (c.token() != '}') total += statement(c, current);
  if (total > max_method_code) c.error("Method too large");
  // Placeholders no loop has bound are still pending: the writer reports them.
  current.packed = current.code->packed(!c.code.pending_placeholders.empty());
  current.code = nullptr;
  c.next_token();
}

// "class" name phrase_list, with the current token on "class".
void class_declaration(Compiler& c) {
  c.next_token();
  ClassRecord record{c.expect_identifier(), {}};
  record.phrases = phrase_list(c);
  c.tables.add_class(std::move(record));
}

// include = "#include" string, with the current token on "#include": the named file's text
// is read next, unless the compilation has read that file already.
void include_directive(Compiler& c) {
  const int line = c.value().directive_line;
  const SourceName* const file = c.lexer.source_name();
  c.next_token();
  if (c.token() != T_STRING) c.fatal_at(line, file, "File name expected after #include");
  const std::string name(c.value().text);
  FoundInclude found = find_include(c.include_settings, file, name);
  if (found.stream == nullptr) c.fatal_at(line, file, "Can't open include file \"%s\"", name.c_str());
  if (!c.included.first_reading(found.name.path)) {
    std::fclose(found.stream);
    c.next_token();
    return;
  }
  const SourceName* kept = c.included.keep(std::move(found.name));
  Source source(found.stream, kept->path.c_str());
  c.nesting.source_bytes += source.size_bound();
  c.lexer.push_source(std::move(source), kept);
  c.next_token();
}

// source = { declaration | include }, with the first token read. False when an included file
// made the source too long for the parser's stack (see compile).
bool compile_declarations(Compiler& c) {
  while (c.token() != T_EOF) {
    if (c.token() == T_INCLUDE) {
      include_directive(c);
      if (compiler_stack_size(c.nesting.source_bytes) > c.nesting.stack_request) return false;
      continue;
    }
    if (c.token() != T_IDENT) c.fatal("Variable, method or class definition expected");
    if (c.is_type_keyword()) {
      Variable global = variable_declaration(c);
      c.tables.add_global(global.name, global.type);
    } else if (c.is_keyword(K_PROPERTY)) {
      c.next_token();
      if (!c.is_type_keyword()) c.fatal("Property type expected");
      Variable property = variable_declaration(c);
      c.tables.add_property(property.name, property.type);
    } else if (c.is_keyword(K_METHOD)) {
      method_declaration(c);
    } else if (c.is_keyword(K_CLASS)) {
      class_declaration(c);
    } else {
      c.fatal("Variable, method or class definition expected");
    }
  }
  return true;
}

}  // namespace

bool compile(Compiler& c) {
  if (!c.started) {
    c.started = true;
    c.next_token();
    c.tables.add_global(c.names.keyword(K_PLAYER), static_cast<int>(Type::OBJECT));
    c.tables.add_string("*NULL STRING*");
  }
  return compile_declarations(c);
}
