// The translation of a checked method's code into the virtual machine's internal form (see
// vmcode.h), and a listing of that form for tests and debugging.
#pragma once

#include <string>

#include "interpreter/program.h"

namespace umi {

// Gives every method of a checked program the single instruction TRANSLATE, which translates
// the method when it first runs. With fuse, runs of instructions that the compiler emits
// together become single instructions; without, each instruction is translated by itself.
// Both behave alike, which tests compare.
void prepare_translation(Program& program, bool fuse = true);

// Builds the method's internal code from its checked code, as the program's fuse flag says.
void translate_method(const Program& program, const Method& m);

// The method's internal code, one instruction a line: its index, its name, and its operands
// (a local slot as "a", a jump target as "-> index", a constant as "c", a fused run's peak as
// "peak"), e.g. "3 JLTL a=0 c=10 -> 7 peak=2".
// A method of the program not yet translated is translated first.
std::string list_ops(const Program& program, int method);

}  // namespace umi
