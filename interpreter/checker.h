// Load-time checks of a game's program, before anything runs.
//
// A game file that the compiler did not write is refused, so that the virtual machine can
// trust it: every type code, every string, global, property, vocabulary, class and method
// index, every argument slot and selector, the init and select_addressee methods, every opcode
// and jump target, and the stack discipline of every method are checked. Stack discipline:
// following every path through the code from the first instruction, the depth above the frame
// base before each instruction is fixed (equal where paths meet, with references in the same
// places), never falls into the local variables, holds references only where DEREF and ASSIGN
// take them, and is exactly the locals at every return and at the end. Each method's largest
// depth is recorded, so that the machine checks for a stack overflow instruction by
// instruction only when a call starts close to the top of the stack. What each instruction's
// operand names, what it takes and leaves and where control goes after it are read from the
// instruction table (format/opcodes.h).
#pragma once

#include "interpreter/program.h"

namespace umi {

// Ends the program with "ERROR - Damaged game file: " and the formatted detail.
[[noreturn]] void refuse_game(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Checks the loaded tables and records every method's largest depth; refuses a damaged game.
void check_program(Program& program);

}  // namespace umi
