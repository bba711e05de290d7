// The expression compiler. Levels, lowest precedence first; each binary level is
// left-associative and evaluates both operands (no short-circuit):
//
//   expression     = and_level { "or" and_level }
//   and_level      = equality { "and" equality }
//   equality       = relational { ("==" | "!=") relational }
//   relational     = additive { (">" | "<" | ">=" | "<=") additive }
//   additive       = multiplicative { ("+" | "-") multiplicative }
//   multiplicative = unary { ("*" | "/" | "%") unary }
//   unary          = { "-" | "not" } primary
//   primary        = number | string | "load" | "random" expression
//                  | ( "(" expression ")" | "create" class | "this" | "object" expression
//                    | variable ) { postfix }
//   postfix        = "exists" | "is" class | "next" | property | method { expression }
//
// One routine, binary, compiles all six binary levels from a table of operators and levels.
// Nesting costs stack only where the grammar nests: parentheses, call arguments and the
// operands of `random` and `object`.
#include <array>

#include "compiler/code.h"

#include "compiler/nesting.h"

// The binary operators with their precedence levels, lowest first. An operator is a
// punctuation token, or, for `and` and `or`, the identifier token of a keyword. Declared
// outside this file's own namespace, since the parser's nesting state holds the pending ones.
struct BinaryOperator {
  int token;
  Op opcode;
  int level;
  Keyword keyword = NKEYWORDS;
};

namespace {

// Emits the access of a variable or property whose reference is about to be pushed: DEREF
// and the plain type, or, directly before "=", the reference alone and the flagged type.
[[gnu::always_inline]] inline int access(Compiler& c, MethodRecord& method, Op reference, int index, int type) {
  emit(method, reference, index);
  if (c.token() == '=') {
    push(c, type | REFERENCE_FLAG);
    return 1;
  }
  emit(method, Op::DEREF);
  push(c, type);
  return 2;
}

// { postfix }, postfix = "exists" | "is" class | "next" | property | method { expression }:
// the operations on the value just compiled, while the current token names one. "exists" and
// "is" give an INT and end the chain.
int postfix(Compiler& c, MethodRecord& method) {
  int count = 0;
  while (c.token() == T_IDENT) {
    Name* name = c.value().name;
    if (name->keyword == K_EXISTS) {
      c.next_token();
      require_object(c);
      emit(method, Op::EXISTS);
      push(c, static_cast<int>(Type::INT));
      return count + 1;
    }
    if (name->keyword == K_IS) {
      c.next_token();
      int klass = class_name(c);
      require_object(c);
      emit(method, Op::IS, klass);
      push(c, static_cast<int>(Type::INT));
      return count + 1;
    }
    if (name->keyword == K_NEXT) {
      c.next_token();
      require_object(c);
      emit(method, Op::NEXT);
      push(c, static_cast<int>(Type::OBJECT));
      count += 1;
    } else if (name->property >= 0) {
      c.next_token();
      require_object(c);
      count += access(c, method, Op::REFPROPERTY, name->property, c.tables.properties[static_cast<std::size_t>(name->property)].type);
    } else if (name->method >= 0) {
      c.next_token();
      require_object(c);
      int index = name->method;
      const MethodRecord& callee = c.tables.methods[static_cast<std::size_t>(index)];
      for (const Argument& argument : callee.arguments) {
        count += expression(c, method);
        if (pop(c) != argument.type) c.error("Argument of wrong type for \"%s\"", name->text);
      }
      emit(method, callee.type == static_cast<int>(Type::VOID) ? Op::CALLPROC : Op::CALLFUNC, index);
      if (callee.type != static_cast<int>(Type::VOID)) push(c, callee.type);
      count += 1;
    } else {
      return count;
    }
  }
  return count;
}

// ("random" | "object") expression: a prefix operator on an INT operand whose operand is a
// whole expression: consume it, compile the operand, check it, emit the instruction and push
// the result type.
int expression_prefix(Compiler& c, MethodRecord& method, Op opcode, Type result) {
  c.next_token();
  int count = expression(c, method);
  require_int(c);
  emit(method, opcode);
  push(c, static_cast<int>(result));
  return count + 1;
}

// primary = number | string | "load" | "random" expression
//         | ( "(" expression ")" | "create" class | "this" | "object" expression | variable )
//           { postfix }
// The current token is neither "-" nor "not".
[[gnu::noinline]] int primary(Compiler& c, MethodRecord& method) {
  int count;
  switch (c.token()) {
    case T_NUMBER:
      emit(method, Op::INT, c.value().number);
      push(c, static_cast<int>(Type::INT));
      c.next_token();
      return 1;
    case T_STRING:
      emit(method, Op::INT, c.tables.add_string(c.value().text));
      push(c, static_cast<int>(Type::STR));
      c.next_token();
      return 1;
    case '(':
      if (++c.nesting.open_parentheses > max_open_parentheses) c.fatal("Parentheses nested too deeply");
      c.next_token();
      count = expression(c, method);
      c.expect_char(')');
      --c.nesting.open_parentheses;
      return count + postfix(c, method);
    case T_IDENT:
      break;
    default:
      c.fatal("Expression expected");
  }

  Name* name = c.value().name;
  switch (name->keyword) {
    case K_LOAD:
      c.next_token();
      emit(method, Op::LOAD);
      push(c, static_cast<int>(Type::INT));
      return 1;
    case K_RANDOM:
      return expression_prefix(c, method, Op::RANDOM, Type::INT);
    case K_CREATE:
      c.next_token();
      emit(method, Op::CREATE, class_name(c));
      push(c, static_cast<int>(Type::OBJECT));
      return 1 + postfix(c, method);
    case K_THIS:
      c.next_token();
      emit(method, Op::THIS);
      push(c, static_cast<int>(Type::OBJECT));
      return 1 + postfix(c, method);
    case K_OBJECT:
      count = expression_prefix(c, method, Op::OBJECT, Type::OBJECT);
      return count + postfix(c, method);
    default:
      break;
  }
  if (int local = c.tables.find_local(name); local >= 0) {
    c.next_token();
    count = access(c, method, Op::REFLOCALVAR, local, method.locals[static_cast<std::size_t>(local)].type);
  } else if (int argument = c.tables.find_argument(name); argument >= 0) {
    c.next_token();
    count = access(c, method, Op::REFARG, argument, method.arguments[static_cast<std::size_t>(argument)].type);
  } else if (name->global >= 0) {
    c.next_token();
    count = access(c, method, Op::REFGLOBALVAR, name->global, c.tables.globals[static_cast<std::size_t>(name->global)].type);
  } else {
    c.fatal("\"%s\" is not a valid expression", name->text);
  }
  return count + postfix(c, method);
}

// unary = { "-" | "not" } primary: the operators apply right to left, each to an INT.
// Inline in binary, its only caller, with primary kept out of line: one nesting level then
// costs the frames of binary and primary only.
[[gnu::always_inline]] inline int unary(Compiler& c, MethodRecord& method) {
  check_stack(c);
  // Most operands have no prefix operator: they take no list.
  if (c.token() != '-' && !c.is_keyword(K_NOT)) return primary(c, method);
  std::size_t mark = c.nesting.pending_prefixes.size();
  while (c.token() == '-' || c.is_keyword(K_NOT)) {
    c.nesting.pending_prefixes.push_back(c.token() == '-' ? Op::MINUS : Op::NOT);
    c.next_token();
  }
  int count = primary(c, method);
  for (std::size_t i = c.nesting.pending_prefixes.size(); i > mark; --i) {
    require_int(c);
    emit(method, c.nesting.pending_prefixes[i - 1]);
    push(c, static_cast<int>(Type::INT));
    ++count;
  }
  c.nesting.pending_prefixes.resize(mark);
  return count;
}

constexpr int equality_level = 2;

constexpr BinaryOperator binary_operators[] = {
    {T_IDENT, Op::OR, 0, K_OR}, {T_IDENT, Op::AND, 1, K_AND}, {T_EQ, Op::EQ, equality_level},
    {T_NE, Op::NE, equality_level}, {'>', Op::GT, 3}, {'<', Op::LT, 3}, {T_GE, Op::GE, 3}, {T_LE, Op::LE, 3},
    {'+', Op::ADD, 4}, {'-', Op::SUB, 4}, {'*', Op::MUL, 5}, {'/', Op::DIV, 5}, {'%', Op::MOD, 5},
};

// The row of the table for a token (and, for an identifier, a keyword), or null.
constexpr const BinaryOperator* operator_row(int token, Keyword keyword = NKEYWORDS) {
  for (const BinaryOperator& op : binary_operators)
    if (op.token == token && op.keyword == keyword) return &op;
  return nullptr;
}

template <int token, Keyword keyword = NKEYWORDS>
constexpr const BinaryOperator* row_of = operator_row(token, keyword);

// The rows of the one-character operators, by character.
constexpr std::array<const BinaryOperator*, 128> single_character_rows = [] {
  std::array<const BinaryOperator*, 128> rows{};
  for (const BinaryOperator& op : binary_operators)
    if (op.token > 0 && op.token < 128) rows[static_cast<std::size_t>(op.token)] = &op;
  return rows;
}();

// The binary operator at the current token, or null. Looked up rather than switched on: which
// token ends an operand follows no pattern a branch predictor could learn.
const BinaryOperator* current_operator(const Compiler& c) {
  int token = c.token();
  if (token == T_IDENT) {
    Keyword keyword = c.value().name->keyword;
    if (keyword == K_OR) return row_of<T_IDENT, K_OR>;
    if (keyword == K_AND) return row_of<T_IDENT, K_AND>;
    return nullptr;
  }
  if (static_cast<unsigned>(token) < single_character_rows.size()) return single_character_rows[static_cast<std::size_t>(token)];
  switch (token) {
    case T_EQ: return row_of<T_EQ>;
    case T_NE: return row_of<T_NE>;
    case T_GE: return row_of<T_GE>;
    case T_LE: return row_of<T_LE>;
    default: return nullptr;
  }
}

// Equality, after its right operand: the right operand's type decides what the left one must
// be and which comparison is made.
void comparison(Compiler& c, MethodRecord& method, const BinaryOperator& op) {
  bool equal = op.opcode == Op::EQ;
  int type = pop(c);
  Op opcode = op.opcode;
  if (type == static_cast<int>(Type::STR)) {
    require_str(c);
  } else if (type == static_cast<int>(Type::OBJECT)) {
    require_object(c);
    opcode = equal ? Op::OEQ : Op::ONE;
  } else {
    // INT, or a reference (a variable directly followed by "="), which no comparison takes.
    if (type != static_cast<int>(Type::INT)) c.error("Type must be int");
    require_int(c);
  }
  emit(method, opcode);
  push(c, static_cast<int>(Type::INT));
}

// Completes the innermost pending operator now that its right operand is compiled.
void apply_pending(Compiler& c, MethodRecord& method) {
  const BinaryOperator& op = *c.nesting.pending_operators.back();
  c.nesting.pending_operators.pop_back();
  if (op.level == equality_level) {
    comparison(c, method, op);
    return;
  }
  require_int(c);
  emit(method, op.opcode);
  push(c, static_cast<int>(Type::INT));
}

// expression = unary { binary_operator unary }, each operator at its level of the table above
// and each level left-associative.
// The pending operators wait on a list instead of in nested calls, so that a nesting level
// costs few stack frames whatever operators it holds: before an operator is taken, every
// pending one of its level or above is complete (its right operand ends there), exactly as
// the layered grammar has it. Every operator but equality checks its left operand before the
// right one is compiled.
int binary(Compiler& c, MethodRecord& method) {
  int count = unary(c, method);
  const BinaryOperator* op = current_operator(c);
  if (op == nullptr) return count;  // an operand alone takes no list
  // The operand left what it found on the list as it was.
  std::vector<const BinaryOperator*>& pending = c.nesting.pending_operators;
  std::size_t mark = pending.size();
  for (;;) {
    while (pending.size() > mark && (op == nullptr || pending.back()->level >= op->level)) {
      apply_pending(c, method);
      ++count;
    }
    if (op == nullptr) return count;
    c.next_token();
    if (op->level != equality_level) require_int(c);
    pending.push_back(op);
    count += unary(c, method);
    op = current_operator(c);
  }
}

}  // namespace

int expression(Compiler& c, MethodRecord& method) { return binary(c, method); }
