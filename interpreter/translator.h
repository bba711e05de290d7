// The translation of a checked method's code into the virtual machine's internal form (see
// vmcode.h), and a listing of that form for tests and debugging.
#pragma once

#include <string>

#include "interpreter/program.h"

namespace umi {

// Builds every method's internal code from its checked code. With fuse, runs of instructions
// that the compiler emits together become single instructions; without, each instruction is
// translated by itself. Both behave alike, which tests compare.
void translate_program(Program& program, bool fuse = true);

// The method's internal code, one instruction a line: its index, its name, and its operands
// (a local slot as "a", a jump target as "-> index", a constant as "c", a fused run's peak as
// "peak"), e.g. "3 JLTL a=0 c=10 -> 7 peak=2".
std::string list_ops(const Method& m);

}  // namespace umi
