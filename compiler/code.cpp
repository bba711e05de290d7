#include "compiler/code.h"

void set_jump_distance(MethodRecord& method, int position, int distance) {
  unsigned opcode = method.code.opcode_at(position);
  UMC_CHECK(opcode < nopcodes && opcode_table[opcode].jumps());
  method.code.rewrite(position, opcode, distance);
}

void type_stack_full(Compiler& compiler) { compiler.fatal("Expression too complex"); }
void type_stack_empty(Compiler& compiler) { compiler.fatal("Void type used in expression"); }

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
