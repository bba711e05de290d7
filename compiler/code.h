// Code generation helpers shared by the expression and statement compilers: appending
// instructions to the current method and the compile-time type stack; and the compile routines
// the declarations and statements call.
//
// Every compile routine returns the exact number of instructions it appended; jump distances
// and the method-size limit are computed from these counts. break and continue are appended as
// the raw placeholder opcodes and become JMPs when their loop is complete.
#pragma once

#include "compiler/compiler.h"
#include "compiler/placeholders.h"
#include "compiler/tables.h"
#include "format/opcodes.h"

// Appends an instruction; returns its position in the method's code. Only an instruction that
// takes an operand (the instruction table says which) or a placeholder is given a nonzero one.
inline int emit(MethodRecord& method, std::uint16_t opcode, int operand) {
  UMC_CHECK(opcode < packed_code::plain_codes);
  UMC_CHECK(operand == 0 || opcode >= nopcodes || opcode_table[opcode].takes_operand());
  return method.code->append(opcode, operand);
}
inline int emit(MethodRecord& method, Op opcode, int operand = 0) {
  return emit(method, static_cast<std::uint16_t>(opcode), operand);
}
// Sets the distance of the jump at position, counted in instructions from the one after it.
void set_jump_distance(MethodRecord& method, int position, int distance);

// The type stack of the compiler's code generator; the fatal errors "Expression too complex"
// when it is full and "Void type used in expression" when it is empty.
[[noreturn]] void type_stack_full(Compiler& compiler);
[[noreturn]] void type_stack_empty(Compiler& compiler);
inline void push(Compiler& compiler, int type) {
  CodeGen& code = compiler.code;
  if (code.depth == CodeGen::type_stack_size) type_stack_full(compiler);
  code.types[static_cast<std::size_t>(code.depth++)] = type;
}
inline int pop(Compiler& compiler) {
  CodeGen& code = compiler.code;
  if (code.depth == 0) type_stack_empty(compiler);
  return code.types[static_cast<std::size_t>(--code.depth)];
}
// Each pops a type and reports an ordinary error when it is not the one wanted.
[[gnu::cold]] void report_type(Compiler& compiler, const char* message);
inline void require_int(Compiler& compiler) {
  if (pop(compiler) != static_cast<int>(Type::INT)) report_type(compiler, "Type must be int");
}
inline void require_str(Compiler& compiler) {
  if (pop(compiler) != static_cast<int>(Type::STR)) report_type(compiler, "Type must be string");
}
inline void require_object(Compiler& compiler) {
  if (pop(compiler) != static_cast<int>(Type::OBJECT)) report_type(compiler, "Type must be object");
}

// The one expression routine the statement compiler calls: the lowest precedence level.
int expression(Compiler& compiler, MethodRecord& method);

// One statement of a method body.
int statement(Compiler& compiler, MethodRecord& method);

// A class name at the current token: its index (first class of that name); fatal otherwise.
int class_name(Compiler& compiler);
