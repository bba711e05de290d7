// The instruction set: one table of the 45 opcodes (name, whether the operand is used),
// indexed by opcode, and a named constant for each.
//
// An instruction is a 16-bit opcode and a 16-bit signed operand. Jumps are relative to the
// following instruction: a jump at index i with operand k continues at i + 1 + k.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class Op : std::uint16_t {
  JMP, JF, JT, INT, OR, AND, NOT, REFLOCALVAR, REFARG, REFGLOBALVAR,
  REFPROPERTY, DEREF, CALLPROC, CALLFUNC, ASSIGN, DESTROY, CREATE, EXIT, QUIT, THIS,
  RETPROC, RETFUNC, EXISTS, OBJECT, PRINTINT, PRINTSTR, SAVE, LOAD, MINUS, ADD,
  SUB, MUL, DIV, MOD, EQ, NE, GT, LT, GE, LE,
  OEQ, ONE, RANDOM, IS, NEXT,
  // The compiler's placeholders for break and continue; never present in a game file.
  BREAK_PLACEHOLDER, CONTINUE_PLACEHOLDER,
};

inline constexpr int nopcodes = 45;

struct OpcodeInfo {
  Op code;
  std::string_view name;
  bool has_operand;
};

inline constexpr std::array<OpcodeInfo, nopcodes> opcode_table{{
    {Op::JMP, "JMP", true},
    {Op::JF, "JF", true},
    {Op::JT, "JT", true},
    {Op::INT, "INT", true},
    {Op::OR, "OR", false},
    {Op::AND, "AND", false},
    {Op::NOT, "NOT", false},
    {Op::REFLOCALVAR, "REFLOCALVAR", true},
    {Op::REFARG, "REFARG", true},
    {Op::REFGLOBALVAR, "REFGLOBALVAR", true},
    {Op::REFPROPERTY, "REFPROPERTY", true},
    {Op::DEREF, "DEREF", false},
    {Op::CALLPROC, "CALLPROC", true},
    {Op::CALLFUNC, "CALLFUNC", true},
    {Op::ASSIGN, "ASSIGN", false},
    {Op::DESTROY, "DESTROY", false},
    {Op::CREATE, "CREATE", true},
    {Op::EXIT, "EXIT", false},
    {Op::QUIT, "QUIT", false},
    {Op::THIS, "THIS", false},
    {Op::RETPROC, "RETPROC", false},
    {Op::RETFUNC, "RETFUNC", false},
    {Op::EXISTS, "EXISTS", false},
    {Op::OBJECT, "OBJECT", false},
    {Op::PRINTINT, "PRINTINT", false},
    {Op::PRINTSTR, "PRINTSTR", false},
    {Op::SAVE, "SAVE", false},
    {Op::LOAD, "LOAD", false},
    {Op::MINUS, "MINUS", false},
    {Op::ADD, "ADD", false},
    {Op::SUB, "SUB", false},
    {Op::MUL, "MUL", false},
    {Op::DIV, "DIV", false},
    {Op::MOD, "MOD", false},
    {Op::EQ, "EQ", false},
    {Op::NE, "NE", false},
    {Op::GT, "GT", false},
    {Op::LT, "LT", false},
    {Op::GE, "GE", false},
    {Op::LE, "LE", false},
    {Op::OEQ, "OEQ", false},
    {Op::ONE, "ONE", false},
    {Op::RANDOM, "RANDOM", false},
    {Op::IS, "IS", true},
    {Op::NEXT, "NEXT", false},
}};

constexpr bool table_rows_match_codes() {
  for (int i = 0; i < nopcodes; ++i)
    if (static_cast<int>(opcode_table[i].code) != i) return false;
  return true;
}
static_assert(table_rows_match_codes(), "row i of the opcode table must describe opcode i");

// The table row of an opcode, or null for a code outside 0 to 44.
constexpr const OpcodeInfo* find_opcode(int code) {
  return code >= 0 && code < nopcodes ? &opcode_table[code] : nullptr;
}
