// Code generation helpers shared by the expression and statement compilers: appending
// instructions to the current method and the compile-time type stack.
//
// Every compile routine returns the exact number of instructions it appended; jump distances
// and the method-size limit are computed from these counts.
#pragma once

#include "compiler/placeholders.h"
#include "compiler/tables.h"
#include "format/opcodes.h"

// Appends an instruction with operand 0; returns its position in the method's code.
int emit(MethodRecord& method, Op opcode, int operand = 0);
void set_operand(MethodRecord& method, int position, int operand);

// The type stack: 256 entries of a type code, optionally with REFERENCE_FLAG added.
void push(int type);
int pop();
int type_depth();
void require_int();
void require_str();
void require_object();

// The one expression routine the statement compiler calls: the lowest precedence level.
int expression(MethodRecord& method);

// Starts the code of a new method body (no loop is open).
void start_method_code();

// One statement of a method body.
int statement(MethodRecord& method);

// A class name at the current token: its index (first class of that name); fatal otherwise.
int class_name();
