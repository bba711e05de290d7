#include "compiler/code.h"

int emit(MethodRecord& method, std::uint16_t opcode, int operand) {
  UMC_CHECK(operand == 0 || opcode >= nopcodes || opcode_table[opcode].takes_operand());
  method.code.push_back({opcode, static_cast<std::int16_t>(operand)});
  return static_cast<int>(method.code.size()) - 1;
}

void set_jump_distance(MethodRecord& method, int position, int distance) {
  Instruction& jump = method.code[static_cast<std::size_t>(position)];
  UMC_CHECK(jump.opcode < nopcodes && opcode_table[jump.opcode].jumps());
  jump.operand = static_cast<std::int16_t>(distance);
}

void push(Compiler& compiler, int type) {
  CodeGen& code = compiler.code;
  if (code.depth == CodeGen::type_stack_size) compiler.fatal("Expression too complex");
  code.types[static_cast<std::size_t>(code.depth++)] = type;
}

int pop(Compiler& compiler) {
  CodeGen& code = compiler.code;
  if (code.depth == 0) compiler.fatal("Void type used in expression");
  return code.types[static_cast<std::size_t>(--code.depth)];
}

namespace {

void require(Compiler& compiler, int type, const char* message) {
  if (pop(compiler) != type) compiler.error("%s", message);
}

}  // namespace

void require_int(Compiler& compiler) { require(compiler, static_cast<int>(Type::INT), "Type must be int"); }
void require_str(Compiler& compiler) { require(compiler, static_cast<int>(Type::STR), "Type must be string"); }
void require_object(Compiler& compiler) { require(compiler, static_cast<int>(Type::OBJECT), "Type must be object"); }

int class_name(Compiler& compiler) {
  if (compiler.token() != T_IDENT || compiler.value().name->klass < 0) compiler.fatal("Class name expected");
  int index = compiler.value().name->klass;
  compiler.next_token();
  return index;
}
