// The expression compiler. Levels, lowest precedence first; each binary level is
// left-associative and evaluates both operands (no short-circuit):
//
//   expression     = and_level { "or" and_level }
//   and_level      = equality { "and" equality }
//   equality       = relational { ("==" | "!=") relational }
//   relational     = additive { (">" | "<" | ">=" | "<=") additive }
//   additive       = multiplicative { ("+" | "-") multiplicative }
//   multiplicative = unary { ("*" | "/" | "%") unary }
//   unary          = "-" unary | number | string | "load" | "random" expression | "not" unary
//                  | ( "(" expression ")" | "create" class | "this" | "object" expression
//                    | variable ) { postfix }
//   postfix        = "exists" | "is" class | "next" | property | method { expression }
#include "compiler/code.h"

#include "compiler/diagnostics.h"
#include "compiler/lexer.h"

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

// A prefix operator on an INT operand: consume it, compile the operand, check it, emit the
// instruction and push the result type.
int int_prefix(MethodRecord& method, int (*operand)(MethodRecord&), Op opcode, Type result) {
  next_token();
  int count = operand(method);
  require_int();
  emit(method, opcode);
  push(static_cast<int>(result));
  return count + 1;
}

// Levels of parentheses, unary operators and call arguments being compiled.
int nesting = 0;

int unary(MethodRecord& method) {
  NestingGuard guard(nesting, "Expression too complex");
  int count;
  switch (token) {
    case '-':
      return int_prefix(method, unary, Op::MINUS, Type::INT);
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
      next_token();
      count = expression(method);
      expect_char(')');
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
  if (name == keywords[K_RANDOM]) return int_prefix(method, expression, Op::RANDOM, Type::INT);
  if (name == keywords[K_NOT]) return int_prefix(method, unary, Op::NOT, Type::INT);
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
    count = int_prefix(method, expression, Op::OBJECT, Type::OBJECT);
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

// One left-associative level of INT operators: operand { op operand }. An operator is a
// punctuation token, or, for `and` and `or`, the identifier token of a keyword.
struct BinaryOperator {
  int token;
  Op opcode;
  Keyword keyword = NKEYWORDS;
};

bool is_operator(const BinaryOperator& op) {
  return op.token == T_IDENT ? is_keyword(op.keyword) : token == op.token;
}

template <std::size_t N>
int binary_level(MethodRecord& method, int (*operand)(MethodRecord&), const BinaryOperator (&operators)[N]) {
  int count = operand(method);
  for (;;) {
    const BinaryOperator* found = nullptr;
    for (const BinaryOperator& op : operators)
      if (is_operator(op)) found = &op;
    if (found == nullptr) return count;
    next_token();
    require_int();
    int right = operand(method);
    require_int();
    emit(method, found->opcode);
    push(static_cast<int>(Type::INT));
    count += right + 1;
  }
}

int multiplicative(MethodRecord& method) {
  static constexpr BinaryOperator operators[] = {{'*', Op::MUL}, {'/', Op::DIV}, {'%', Op::MOD}};
  return binary_level(method, unary, operators);
}

int additive(MethodRecord& method) {
  static constexpr BinaryOperator operators[] = {{'+', Op::ADD}, {'-', Op::SUB}};
  return binary_level(method, multiplicative, operators);
}

int relational(MethodRecord& method) {
  static constexpr BinaryOperator operators[] = {{'>', Op::GT}, {'<', Op::LT}, {T_GE, Op::GE}, {T_LE, Op::LE}};
  return binary_level(method, additive, operators);
}

// The right operand's type decides what the left one must be and which comparison is made.
int equality(MethodRecord& method) {
  int count = relational(method);
  while (token == T_EQ || token == T_NE) {
    bool equal = token == T_EQ;
    next_token();
    int right = relational(method);
    int type = pop();
    Op opcode = equal ? Op::EQ : Op::NE;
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
    count += right + 1;
  }
  return count;
}

int and_level(MethodRecord& method) {
  static constexpr BinaryOperator operators[] = {{T_IDENT, Op::AND, K_AND}};
  return binary_level(method, equality, operators);
}

int or_level(MethodRecord& method) {
  static constexpr BinaryOperator operators[] = {{T_IDENT, Op::OR, K_OR}};
  return binary_level(method, and_level, operators);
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

int expression(MethodRecord& method) { return or_level(method); }

int class_name() {
  if (token != T_IDENT || tokval.name->klass < 0) compile_fatal("Class name expected");
  int index = tokval.name->klass;
  next_token();
  return index;
}
