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
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/tables.h"

namespace {

int type_of_keyword() {
  if (tokval.name == keywords[K_INT]) return static_cast<int>(Type::INT);
  if (tokval.name == keywords[K_STRING]) return static_cast<int>(Type::STR);
  return static_cast<int>(Type::OBJECT);
}

// type name, with the current token on the type keyword.
Variable variable_declaration() {
  Variable variable{nullptr, type_of_keyword()};
  next_token();
  variable.name = expect_identifier();
  return variable;
}

// "{" { name } "}": every word also enters the vocabulary.
Phrase phrase() {
  Phrase result;
  expect_char('{');
  while (token == T_IDENT) {
    Name* word = expect_identifier();
    tree_find_or_insert(vocabulary, word);
    result.words.push_back(word);
  }
  expect_char('}');
  return result;
}

// "{" { phrase } "}"
std::vector<Phrase> phrase_list() {
  std::vector<Phrase> phrases;
  expect_char('{');
  while (token == '{') phrases.push_back(phrase());
  expect_char('}');
  return phrases;
}

// type name [selector], with the current token on the type keyword.
void argument(MethodRecord& method) {
  Argument result{nullptr, type_of_keyword(), -1};
  next_token();
  result.name = expect_identifier();
  if (result.type == static_cast<int>(Type::OBJECT) && token == T_IDENT && !is_keyword(K_VERBS)) {
    Name* selector = tokval.name;
    if (selector->method >= 0) {
      const MethodRecord& chosen = methods[static_cast<std::size_t>(selector->method)];
      if (chosen.type != static_cast<int>(Type::INT))
        compile_error("Selector method \"%s\" should be of int type", selector->text);
      if (!chosen.arguments.empty()) compile_error("Selector method \"%s\" should not take arguments", selector->text);
      result.selector = selector->method;
      next_token();
    }
  }
  add_argument(method, result);
}

void method_declaration() {
  MethodRecord method;
  begin_scope(method);
  next_token();
  if (token != T_IDENT) compile_fatal("Identifier expected");
  if (is_type_keyword()) {
    method.type = type_of_keyword();
    next_token();
  }
  method.name = expect_identifier();
  for (int i = 0; i < method.name->nmethods; ++i) compile_error("Method with duplicate name \"%s\"", method.name->text);
  while (is_type_keyword()) argument(method);
  if (is_keyword(K_VERBS)) {
    next_token();
    method.verbs = phrase_list();
    for (const Argument& a : method.arguments)
      if (a.type == static_cast<int>(Type::STR)) compile_error("Method arguments may not be of string type");
  }
  if (token == T_STRING) {
    method.message = add_string(tokval.text);
    next_token();
  }
  expect_char('{');
  while (is_type_keyword()) {
    Variable local = variable_declaration();
    add_local(method, local.name, local.type);
  }
  MethodRecord& current = add_method(std::move(method));
  start_method_code();
  long total = 0;
  while (token != '}') total += statement(current);
  if (total > max_method_size) compile_error("Method too large");
  next_token();
}

void class_declaration() {
  next_token();
  ClassRecord record{expect_identifier(), {}};
  record.phrases = phrase_list();
  add_class(std::move(record));
}

}  // namespace

void compile_declarations() {
  while (token != T_EOF) {
    if (token != T_IDENT) compile_fatal("Variable, method or class definition expected");
    if (is_type_keyword()) {
      Variable global = variable_declaration();
      add_global(global.name, global.type);
    } else if (is_keyword(K_PROPERTY)) {
      next_token();
      if (!is_type_keyword()) compile_fatal("Property type expected");
      Variable property = variable_declaration();
      add_property(property.name, property.type);
    } else if (is_keyword(K_METHOD)) {
      method_declaration();
    } else if (is_keyword(K_CLASS)) {
      class_declaration();
    } else {
      compile_fatal("Variable, method or class definition expected");
    }
  }
}

void compile() {
  intern_keywords();
  next_token();
  add_global(keywords[K_PLAYER], static_cast<int>(Type::OBJECT));
  add_string("*NULL STRING*");
  compile_declarations();
}
