// The virtual machine's internal instruction codes. Codes 0 to 44 mean what the game file's
// opcodes of the same number mean, except that a jump's argument is the absolute index of its
// target in the internal code. The codes above are made at load time: fused pairs whose first
// instruction has no effect of its own, and END, which stands after the last instruction.
#pragma once

#include <cstdint>

#include "format/opcodes.h"

namespace umi {

enum VmCode : std::uint8_t {
  VM_LOADLOCAL = nopcodes,  // REFLOCALVAR k; DEREF
  VM_LOADARG,               // REFARG k; DEREF
  VM_LOADGLOBAL,            // REFGLOBALVAR k; DEREF
  VM_LOADPROP,              // REFPROPERTY k; DEREF
  VM_END,                   // falling off the end of the method
  VM_NCODES
};

constexpr std::uint8_t vm_code(Op op) { return static_cast<std::uint8_t>(op); }

// Every internal code in numbering order, for building tables indexed by code.
#define UMVIR_VM_CODES(X)                                                                        \
  X(JMP) X(JF) X(JT) X(INT) X(OR) X(AND) X(NOT) X(REFLOCALVAR) X(REFARG) X(REFGLOBALVAR)        \
  X(REFPROPERTY) X(DEREF) X(CALLPROC) X(CALLFUNC) X(ASSIGN) X(DESTROY) X(CREATE) X(EXIT) X(QUIT) \
  X(THIS) X(RETPROC) X(RETFUNC) X(EXISTS) X(OBJECT) X(PRINTINT) X(PRINTSTR) X(SAVE) X(LOAD)       \
  X(MINUS) X(ADD) X(SUB) X(MUL) X(DIV) X(MOD) X(EQ) X(NE) X(GT) X(LT) X(GE) X(LE) X(OEQ) X(ONE)   \
  X(RANDOM) X(IS) X(NEXT) X(LOADLOCAL) X(LOADARG) X(LOADGLOBAL) X(LOADPROP) X(END)

namespace vm_code_check {
#define UMVIR_VM_NAME(name) #name,
inline constexpr const char* names[] = {UMVIR_VM_CODES(UMVIR_VM_NAME)};
#undef UMVIR_VM_NAME
constexpr bool names_follow_opcode_table() {
  if (sizeof names / sizeof names[0] != VM_NCODES) return false;
  for (int i = 0; i < nopcodes; ++i)
    if (opcode_table[i].name != names[i]) return false;
  return true;
}
static_assert(names_follow_opcode_table(), "the internal code list must follow the opcode numbering");
}  // namespace vm_code_check

}  // namespace umi
