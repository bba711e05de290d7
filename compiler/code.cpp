/*
 * Patches jumps already appended, and supplies the out-of-line error paths and class name lookup
 * that the inline helpers and compile routines call.
 */
#include "compiler/code.h"

void set_jump_distance(MethodRecord& method, int position, int distance) {
  // The opcode is written back unchanged; only the operand becomes the distance.
  unsigned opcode = method.code->opcode_at(position);
  UMC_CHECK(opcode < nopcodes && opcode_table[opcode].jumps());
  method.code->rewrite(position, opcode, distance);
}

void type_stack_full(Compiler& compiler) { compiler.fatal("Expression too complex"); }
void type_stack_empty(Compiler& compiler) { compiler.fatal("Void type used in expression"); }

void report_type(Compiler& compiler, const char* message) { compiler.error("%s", message); }

int class_name(Compiler& compiler) {
  if (compiler.token() != T_IDENT || compiler.value().name->klass < 0) compiler.fatal("Class name expected");
  // Read before next_token replaces the current value.
  int index = compiler.value().name->klass;
  compiler.next_token();
  return index;
}
