// The virtual machine's internal instruction codes. Codes 0 to 44 mean what the game file's
// opcodes of the same number mean, except that a jump's operand is the distance to its target
// in the internal code, counted in bytes from the jump itself. The codes above are made at load time: runs of instructions that the
// compiler emits together, fused where no jump lands inside the run and where no instruction
// but the last has an effect of its own, and END, which stands after the last instruction.
// Operands (VmOp): a small index in a, the main operand or jump distance in b, a constant in c.
#pragma once

#include <cstdint>

#include "format/opcodes.h"

namespace umi {

enum VmCode : std::uint8_t {
  VM_LOADLOCAL = nopcodes,  // REFLOCALVAR b; DEREF
  VM_LOADARG,               // REFARG b; DEREF
  VM_LOADGLOBAL,            // REFGLOBALVAR b; DEREF
  VM_LOADPROP,              // REFPROPERTY b; DEREF
  // INT b; then ADD, SUB, MUL, EQ, NE, GT, LT, GE or LE
  VM_ADDI, VM_SUBI, VM_MULI, VM_EQI, VM_NEI, VM_GTI, VM_LTI, VM_GEI, VM_LEI,
  VM_DIVI, VM_MODI,         // INT b (never 0); then DIV or MOD
  // Local a (REFLOCALVAR a; DEREF) or argument a (REFARG a; DEREF), then INT b and ADD, SUB,
  // MUL, DIV or MOD (b never 0 for these two): the result pushed.
  VM_LADDI, VM_LSUBI, VM_LMULI, VM_LDIVI, VM_LMODI, VM_AADDI, VM_ASUBI, VM_AMULI, VM_ADIVI, VM_AMODI,
  // Reads of a property, b: of the object on the stack (REFPROPERTY b; DEREF), of the object
  // in local a (REFLOCALVAR a; DEREF; REFPROPERTY b; DEREF), of this (THIS; REFPROPERTY b;
  // DEREF). The O forms read an OBJECT property: a handle whose object is gone reads as null.
  // ADD, SUB or MUL whose right operand is local b (REFLOCALVAR b; DEREF; then the operator)
  // or argument b (REFARG b; DEREF; then the operator).
  VM_ADDL, VM_SUBL, VM_MULL, VM_ADDA, VM_SUBA, VM_MULA,
  VM_LOADPROPO, VM_LOADLOCALPROP, VM_LOADLOCALPROPO, VM_LOADTHISPROP, VM_LOADTHISPROPO,
  // A comparison and the JF or JT after it: jump to b when the comparison (for JF, its
  // opposite) holds. Plain: both operands popped; I: INT c before the comparison; L: local a
  // (REFLOCALVAR a; DEREF) against INT c, nothing popped.
  VM_JEQ, VM_JNE, VM_JGT, VM_JLT, VM_JGE, VM_JLE,
  VM_JEQI, VM_JNEI, VM_JGTI, VM_JLTI, VM_JGEI, VM_JLEI,
  VM_JEQL, VM_JNEL, VM_JGTL, VM_JLTL, VM_JGEL, VM_JLEL,
  // A: argument a (REFARG a; DEREF) against INT c, nothing popped.
  VM_JEQA, VM_JNEA, VM_JGTA, VM_JLTA, VM_JGEA, VM_JLEA,
  // Whether the object in local a exists (REFLOCALVAR a; DEREF; EXISTS) before a jump: jump to
  // b when it does (does not).
  VM_JEXISTSL, VM_JNEXISTSL,
  // Local a modulo a constant, compared for equality with a constant before a jump:
  // REFLOCALVAR a; DEREF; INT m; MOD; INT k; EQ or NE; JF or JT, with m (never 0) in the high
  // 16 bits of c and k in the low 16; jump to b when the remainder is k (is not k).
  VM_JMODEQ, VM_JMODNE,
  // ADDLOCAL of local a to itself, then the test of local a against a constant that closes a
  // while loop (VM_JxxL): c holds the increment in its high 16 bits and the constant in its
  // low 16; jump to b when the comparison holds, else go on after the test.
  VM_INCJEQ, VM_INCJNE, VM_INCJGT, VM_INCJLT, VM_INCJGE, VM_INCJLE,
  VM_ADDLOCAL,              // REFLOCALVAR a; REFLOCALVAR b; DEREF; INT; ADD or SUB; ASSIGN: c added
  VM_SETLOCALI,             // REFLOCALVAR a; INT b; ASSIGN
  // An assignment whose target is pushed first and whose value is a straight expression (no
  // call, no jump in or out): the value is computed without the target's cell below it, then
  // popped into the target: local a, argument a, global b, property b of the object in local
  // a, property b of this. The O forms store into an OBJECT property.
  VM_STORELOCAL, VM_STOREARG, VM_STOREGLOBAL, VM_STORELOCALPROP, VM_STORETHISPROP, VM_STORELOCALPROPO,
  VM_STORETHISPROPO,
  // ADD, SUB or MUL whose result is such a value, stored into local a.
  VM_ADDTOLOCAL, VM_SUBTOLOCAL, VM_MULTOLOCAL,
  VM_CALLASSIGN,            // CALLFUNC b; ASSIGN: the result stored through the reference below
  VM_ADDASSIGN, VM_SUBASSIGN, VM_MULASSIGN,  // ADD, SUB or MUL; ASSIGN
  VM_ADDRETURN, VM_SUBRETURN, VM_MULRETURN,  // ADD, SUB or MUL; RETFUNC
  // RETFUNC of local a (REFLOCALVAR a; DEREF), of argument a (REFARG a; DEREF), of INT b
  VM_RETURNLOCAL, VM_RETURNARG, VM_RETURNINT,
  // ADDL, SUBL, MULL, ADDA, SUBA or MULA of local or argument b; RETFUNC
  VM_ADDLRETURN, VM_SUBLRETURN, VM_MULLRETURN, VM_ADDARETURN, VM_SUBARETURN, VM_MULARETURN,
  VM_LOADLOCAL2,            // locals a and then b pushed (REFLOCALVAR a; DEREF; REFLOCALVAR b; DEREF)
  // Fused assignments whose value is one load or one operator on two locals:
  VM_MOVELOCAL,             // local a = local b
  VM_LOCALNEXT,             // local a = the object after the one in local b (NEXT)
  VM_LOCALFROMPROP,         // local a = property b of the object in local c
  VM_LOCALFROMPROPO,        // the same for an OBJECT property
  VM_PROPFROMLOCAL,         // property b of the object in local a = local c
  VM_PROPFROMLOCALO,        // the same for an OBJECT property
  VM_ADDLL, VM_SUBLL, VM_MULLL,  // local a = local b + local c (-, *)
  VM_TRANSLATE,             // a method's code before its first run: translate it, then run it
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
  X(RANDOM) X(IS) X(NEXT) X(LOADLOCAL) X(LOADARG) X(LOADGLOBAL) X(LOADPROP) X(ADDI) X(SUBI)     \
  X(MULI) X(EQI) X(NEI) X(GTI) X(LTI) X(GEI) X(LEI) X(DIVI) X(MODI) X(LADDI) X(LSUBI) X(LMULI) X(LDIVI) \
  X(LMODI) X(AADDI) X(ASUBI) X(AMULI) X(ADIVI) X(AMODI) X(ADDL) X(SUBL) X(MULL) X(ADDA)   \
  X(SUBA) X(MULA) X(LOADPROPO) X(LOADLOCALPROP) \
  X(LOADLOCALPROPO) X(LOADTHISPROP) X(LOADTHISPROPO) X(JEQ) X(JNE) X(JGT) X(JLT) X(JGE) X(JLE)       \
  X(JEQI) X(JNEI) X(JGTI) X(JLTI) X(JGEI) X(JLEI) X(JEQL) X(JNEL) X(JGTL) X(JLTL) X(JGEL) X(JLEL)    \
  X(JEQA) X(JNEA) X(JGTA) X(JLTA) X(JGEA) X(JLEA) X(JEXISTSL) X(JNEXISTSL) X(JMODEQ) X(JMODNE)                             \
  X(INCJEQ) X(INCJNE) X(INCJGT) X(INCJLT) X(INCJGE) X(INCJLE)                                     \
  X(ADDLOCAL) X(SETLOCALI) X(STORELOCAL) X(STOREARG) X(STOREGLOBAL) X(STORELOCALPROP)             \
  X(STORETHISPROP) X(STORELOCALPROPO) X(STORETHISPROPO) X(ADDTOLOCAL) X(SUBTOLOCAL) X(MULTOLOCAL) X(CALLASSIGN) X(ADDASSIGN) X(SUBASSIGN) X(MULASSIGN) \
  X(ADDRETURN) X(SUBRETURN) X(MULRETURN) X(RETURNLOCAL) X(RETURNARG) X(RETURNINT) X(ADDLRETURN) X(SUBLRETURN) X(MULLRETURN) X(ADDARETURN) X(SUBARETURN) X(MULARETURN) X(LOADLOCAL2) X(MOVELOCAL) X(LOCALNEXT) X(LOCALFROMPROP)         \
  X(LOCALFROMPROPO) X(PROPFROMLOCAL) X(PROPFROMLOCALO) X(ADDLL) X(SUBLL) X(MULLL) X(TRANSLATE) X(END)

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
