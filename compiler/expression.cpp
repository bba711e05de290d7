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
#include "compiler/code.h"

#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/nesting.h"

namespace {

constexpr int type_stack_size = 256;
int type_stack[type_stack_size];
int depth = 0;

void require(int type, const char* message) {
  if (pop() != type) compile_error("%s", message);
}

// Emits the access of a variable or property whose reference is about to be pushed: DEREF
// and the plain type, or, directly before "=", the reference alone and the flagged type.
int access(MethodRecord& method, Op reference, int index, int type) {
  emit(method, reference, index);
  if (token == '=') {
    push(type | REFERENCE_FLAG);
    return 1;
  }
  emit(method, Op::DEREF);
  push(type);
  return 2;
}

// Postfix operations on the value just compiled, while the current token names one.
int postfix(MethodRecord& method) {
  int count = 0;
  while (token == T_IDENT) {
    Name* name = tokval.name;
    if (name == keywords[K_EXISTS]) {
      next_token();
      require_object();
      emit(method, Op::EXISTS);
      push(static_cast<int>(Type::INT));
      return count + 1;
    }
    if (name == keywords[K_IS]) {
      next_token();
      int c = class_name();
      require_object();
      emit(method, Op::IS, c);
      push(static_cast<int>(Type::INT));
      return count + 1;
    }
    if (name == keywords[K_NEXT]) {
      next_token();
      require_object();
      emit(method, Op::NEXT);
      push(static_cast<int>(Type::OBJECT));
      count += 1;
    } else if (name->property >= 0) {
      next_token();
      require_object();
      count += access(method, Op::REFPROPERTY, name->property, properties[static_cast<std::size_t>(name->property)].type);
    } else if (name->method >= 0) {
      next_token();
      require_object();
      int index = name->method;
      const MethodRecord& callee = methods[static_cast<std::size_t>(index)];
      for (const Argument& argument : callee.arguments) {
        count += expression(method);
        if (pop() != argument.type) compile_error("Argument of wrong type for \"%s\"", name->text);
      }
      emit(method, callee.type == static_cast<int>(Type::VOID) ? Op::CALLPROC : Op::CALLFUNC, index);
      if (callee.type != static_cast<int>(Type::VOID)) push(callee.type);
      count += 1;
    } else {
      return count;
    }
  }
  return count;
}

// A prefix operator on an INT operand whose operand is a whole expression: consume it,
// compile the operand, check it, emit the instruction and push the result type.
int expression_prefix(MethodRecord& method, Op opcode, Type result) {
  next_token();
  int count = expression(method);
  require_int();
  emit(method, opcode);
  push(static_cast<int>(result));
  return count + 1;
}

// Parentheses open at the moment.
int open_parentheses = 0;

// primary = number | string | "load" | "random" expression
//         | ( "(" expression ")" | "create" class | "this" | "object" expression | variable )
//           { postfix }
// The current token is neither "-" nor "not".
int primary(MethodRecord& method) {
  int count;
  switch (token) {
    case T_NUMBER:
      emit(method, Op::INT, tokval.number);
      push(static_cast<int>(Type::INT));
      next_token();
      return 1;
    case T_STRING:
      emit(method, Op::INT, add_string(tokval.text));
      push(static_cast<int>(Type::STR));
      next_token();
      return 1;
    case '(':
      if (++open_parentheses > max_open_parentheses) compile_fatal("Parentheses nested too deeply");
      next_token();
      count = expression(method);
      expect_char(')');
      --open_parentheses;
      return count + postfix(method);
    case T_IDENT:
      break;
    default:
      compile_fatal("Expression expected");
  }

  Name* name = tokval.name;
  if (name == keywords[K_LOAD]) {
    next_token();
    emit(method, Op::LOAD);
    push(static_cast<int>(Type::INT));
    return 1;
  }
  if (name == keywords[K_RANDOM]) return expression_prefix(method, Op::RANDOM, Type::INT);
  if (name == keywords[K_CREATE]) {
    next_token();
    emit(method, Op::CREATE, class_name());
    push(static_cast<int>(Type::OBJECT));
    return 1 + postfix(method);
  }
  if (name == keywords[K_THIS]) {
    next_token();
    emit(method, Op::THIS);
    push(static_cast<int>(Type::OBJECT));
    return 1 + postfix(method);
  }
  if (name == keywords[K_OBJECT]) {
    count = expression_prefix(method, Op::OBJECT, Type::OBJECT);
    return count + postfix(method);
  }
  if (int local = find_local(name); local >= 0) {
    next_token();
    count = access(method, Op::REFLOCALVAR, local, method.locals[static_cast<std::size_t>(local)].type);
  } else if (int argument = find_argument(name); argument >= 0) {
    next_token();
    count = access(method, Op::REFARG, argument, method.arguments[static_cast<std::size_t>(argument)].type);
  } else if (name->global >= 0) {
    next_token();
    count = access(method, Op::REFGLOBALVAR, name->global, globals[static_cast<std::size_t>(name->global)].type);
  } else {
    compile_fatal("\"%s\" is not a valid expression", name->text);
  }
  return count + postfix(method);
}

// The prefix operators "-" and "not" read but not yet applied, innermost last; each unary
// routine applies those it read, so a run of them costs no recursion.
std::vector<Op> pending_prefixes;

// unary = { "-" | "not" } primary: the operators apply right to left, each to an INT.
int unary(MethodRecord& method) {
  check_stack();
  std::size_t mark = pending_prefixes.size();
  while (token == '-' || is_keyword(K_NOT)) {
    pending_prefixes.push_back(token == '-' ? Op::MINUS : Op::NOT);
    next_token();
  }
  int count = primary(method);
  for (std::size_t i = pending_prefixes.size(); i > mark; --i) {
    require_int();
    emit(method, pending_prefixes[i - 1]);
    push(static_cast<int>(Type::INT));
    ++count;
  }
  pending_prefixes.resize(mark);
  return count;
}

// The binary operators with their precedence levels, lowest first. An operator is a
// punctuation token, or, for `and` and `or`, the identifier token of a keyword.
struct BinaryOperator {
  int token;
  Op opcode;
  int level;
  Keyword keyword = NKEYWORDS;
};

constexpr int equality_level = 2;

constexpr BinaryOperator binary_operators[] = {
    {T_IDENT, Op::OR, 0, K_OR}, {T_IDENT, Op::AND, 1, K_AND}, {T_EQ, Op::EQ, equality_level},
    {T_NE, Op::NE, equality_level}, {'>', Op::GT, 3}, {'<', Op::LT, 3}, {T_GE, Op::GE, 3}, {T_LE, Op::LE, 3},
    {'+', Op::ADD, 4}, {'-', Op::SUB, 4}, {'*', Op::MUL, 5}, {'/', Op::DIV, 5}, {'%', Op::MOD, 5},
};

// The binary operator at the current token, or null.
const BinaryOperator* current_operator() {
  for (const BinaryOperator& op : binary_operators)
    if (op.token == T_IDENT ? is_keyword(op.keyword) : token == op.token) return &op;
  return nullptr;
}

// Equality, after its right operand: the right operand's type decides what the left one must
// be and which comparison is made.
void comparison(MethodRecord& method, const BinaryOperator& op) {
  bool equal = op.opcode == Op::EQ;
  int type = pop();
  Op opcode = op.opcode;
  if (type == static_cast<int>(Type::STR)) {
    require_str();
  } else if (type == static_cast<int>(Type::OBJECT)) {
    require_object();
    opcode = equal ? Op::OEQ : Op::ONE;
  } else {
    // INT, or a reference (a variable directly followed by "="), which no comparison takes.
    if (type != static_cast<int>(Type::INT)) compile_error("Type must be int");
    require_int();
  }
  emit(method, opcode);
  push(static_cast<int>(Type::INT));
}

// The operators whose right operand is being read, lowest level first, innermost expression
// last.
std::vector<const BinaryOperator*> pending_operators;

// Completes the innermost pending operator now that its right operand is compiled.
void apply_pending(MethodRecord& method) {
  const BinaryOperator& op = *pending_operators.back();
  pending_operators.pop_back();
  if (op.level == equality_level) {
    comparison(method, op);
    return;
  }
  require_int();
  emit(method, op.opcode);
  push(static_cast<int>(Type::INT));
}

// expression = unary { binary_operator unary }, each operator at its level of the table above
// and each level left-associative.
// The pending operators wait on a list instead of in nested calls, so that a nesting level
// costs few stack frames whatever operators it holds: before an operator is taken, every
// pending one of its level or above is complete (its right operand ends there), exactly as
// the layered grammar has it. Every operator but equality checks its left operand before the
// right one is compiled.
int binary(MethodRecord& method) {
  std::size_t mark = pending_operators.size();
  int count = unary(method);
  for (;;) {
    const BinaryOperator* op = current_operator();
    while (pending_operators.size() > mark && (op == nullptr || pending_operators.back()->level >= op->level)) {
      apply_pending(method);
      ++count;
    }
    if (op == nullptr) return count;
    next_token();
    if (op->level != equality_level) require_int();
    pending_operators.push_back(op);
    count += unary(method);
  }
}

}  // namespace

int emit(MethodRecord& method, Op opcode, int operand) {
  method.code.push_back({static_cast<std::uint16_t>(opcode), static_cast<std::int16_t>(operand)});
  return static_cast<int>(method.code.size()) - 1;
}

void set_operand(MethodRecord& method, int position, int operand) {
  method.code[static_cast<std::size_t>(position)].operand = static_cast<std::int16_t>(operand);
}

void push(int type) {
  if (depth == type_stack_size) compile_fatal("Expression too complex");
  type_stack[depth++] = type;
}

int pop() {
  if (depth == 0) compile_fatal("Void type used in expression");
  return type_stack[--depth];
}

int type_depth() { return depth; }

void require_int() { require(static_cast<int>(Type::INT), "Type must be int"); }
void require_str() { require(static_cast<int>(Type::STR), "Type must be string"); }
void require_object() { require(static_cast<int>(Type::OBJECT), "Type must be object"); }

int expression(MethodRecord& method) { return binary(method); }

int class_name() {
  if (token != T_IDENT || tokval.name->klass < 0) compile_fatal("Class name expected");
  int index = tokval.name->klass;
  next_token();
  return index;
}
