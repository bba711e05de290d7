// The instruction set: one table of the 45 opcodes, indexed by opcode, that says what each
// instruction means: its name, what its operand names, what it takes from the evaluation stack
// and leaves on it, where control goes after it, and a one-line description.
//
// An instruction is a 16-bit opcode and a 16-bit signed operand. Jumps are relative to the
// following instruction: a jump at index i with operand k continues at i + 1 + k, which may be
// the end of the method (index ncode) but no further.
//
// The stack holds values and variable references (made by the REF instructions, consumed by
// DEREF and ASSIGN). A row's stack effect is exact: the cells it takes, top first, each with
// its kind; for a call, also the called method's arguments and the receiver, all values; then
// the cell it leaves, if any.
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
};

inline constexpr int nopcodes = 45;

// What the operand names, and so the range a sound game keeps it in.
enum class Operand : std::uint8_t {
  none,      // unused (the compiler writes 0)
  jump,      // a distance: the target i + 1 + operand lies in 0 to the method's length
  local,     // a local variable of the method: 0 to its count - 1
  argument,  // an argument of the method: 0 to its count - 1
  global,    // a global variable: 0 to the count of globals - 1
  property,  // a property: 0 to the count of properties - 1
  method,    // a method: 0 to the count of methods - 1
  klass,     // a class: 0 to the count of classes - 1
  constant,  // a number, any value
};

// A stack cell as an instruction takes or leaves it.
enum class Slot : std::uint8_t { value, reference };

struct StackEffect {
  std::uint8_t pops;               // cells taken before any call's cells, top first
  std::array<Slot, 2> popped;      // the kind of each of those cells, [0] the top
  bool call;                       // then takes the called method's arguments and the receiver
  std::uint8_t pushes;             // cells left, 0 or 1
  Slot pushed;                     // the kind of the cell left
};

// Where control goes after the instruction.
enum class Flow : std::uint8_t {
  next,     // the following instruction
  jump,     // always the jump target
  branch,   // the jump target or the following instruction (after taking the condition)
  returns,  // ends the method; the stack must be back at the method's locals
  exits,    // ends the game; whatever is on the stack stays
};

struct OpcodeInfo {
  Op code;
  std::string_view name;
  Operand operand;
  StackEffect stack;
  Flow flow;
  std::string_view description;

  constexpr bool takes_operand() const { return operand != Operand::none; }
  constexpr bool jumps() const { return flow == Flow::jump || flow == Flow::branch; }
  constexpr bool ends_method() const { return flow == Flow::returns || flow == Flow::exits; }
};

namespace opcode_rows {

constexpr Slot V = Slot::value, R = Slot::reference;
// Stack effects: what is taken (top first) and what is left.
constexpr StackEffect none{0, {V, V}, false, 0, V};
constexpr StackEffect push_value{0, {V, V}, false, 1, V};
constexpr StackEffect push_ref{0, {V, V}, false, 1, R};
constexpr StackEffect take_value{1, {V, V}, false, 0, V};
constexpr StackEffect unary{1, {V, V}, false, 1, V};
constexpr StackEffect binary{2, {V, V}, false, 1, V};
constexpr StackEffect property_ref{1, {V, V}, false, 1, R};
constexpr StackEffect deref{1, {R, V}, false, 1, V};
constexpr StackEffect assign{2, {V, R}, false, 0, V};
constexpr StackEffect call_proc{0, {V, V}, true, 0, V};
constexpr StackEffect call_func{0, {V, V}, true, 1, V};

using O = Operand;
using F = Flow;

}  // namespace opcode_rows

inline constexpr std::array<OpcodeInfo, nopcodes> opcode_table = [] {
  using namespace opcode_rows;
  return std::array<OpcodeInfo, nopcodes>{{
      {Op::JMP, "JMP", O::jump, none, F::jump, "continue at the target"},
      {Op::JF, "JF", O::jump, take_value, F::branch, "take a value; continue at the target if it is 0"},
      {Op::JT, "JT", O::jump, take_value, F::branch, "take a value; continue at the target if it is not 0"},
      {Op::INT, "INT", O::constant, push_value, F::next, "push the operand as an int"},
      {Op::OR, "OR", O::none, binary, F::next, "1 if either of two ints is not 0, else 0"},
      {Op::AND, "AND", O::none, binary, F::next, "1 if both of two ints are not 0, else 0"},
      {Op::NOT, "NOT", O::none, unary, F::next, "1 if the int is 0, else 0"},
      {Op::REFLOCALVAR, "REFLOCALVAR", O::local, push_ref, F::next, "push a reference to a local variable"},
      {Op::REFARG, "REFARG", O::argument, push_ref, F::next, "push a reference to an argument"},
      {Op::REFGLOBALVAR, "REFGLOBALVAR", O::global, push_ref, F::next, "push a reference to a global variable"},
      {Op::REFPROPERTY, "REFPROPERTY", O::property, property_ref, F::next,
       "take an object; push a reference to its property"},
      {Op::DEREF, "DEREF", O::none, deref, F::next, "replace a reference by the variable's value"},
      {Op::CALLPROC, "CALLPROC", O::method, call_proc, F::next,
       "take the arguments and the receiver; run the method"},
      {Op::CALLFUNC, "CALLFUNC", O::method, call_func, F::next,
       "take the arguments and the receiver; run the method and push its result"},
      {Op::ASSIGN, "ASSIGN", O::none, assign, F::next, "take a value, then a reference; store the value there"},
      {Op::DESTROY, "DESTROY", O::none, take_value, F::next, "take an object and destroy it"},
      {Op::CREATE, "CREATE", O::klass, push_value, F::next, "create an object of the class and push it"},
      {Op::EXIT, "EXIT", O::none, none, F::exits, "end the game"},
      {Op::QUIT, "QUIT", O::none, none, F::next, "ask whether to quit, and quit on yes"},
      {Op::THIS, "THIS", O::none, push_value, F::next, "push the receiver"},
      {Op::RETPROC, "RETPROC", O::none, none, F::returns, "return from the method"},
      {Op::RETFUNC, "RETFUNC", O::none, take_value, F::returns, "take a value and return it from the method"},
      {Op::EXISTS, "EXISTS", O::none, unary, F::next, "1 if the object value names a live object, else 0"},
      {Op::OBJECT, "OBJECT", O::none, unary, F::next, "the n-th live object, oldest first from 1, or null"},
      {Op::PRINTINT, "PRINTINT", O::none, take_value, F::next, "take an int and print it"},
      {Op::PRINTSTR, "PRINTSTR", O::none, take_value, F::next, "take a string and print it"},
      {Op::SAVE, "SAVE", O::none, none, F::next, "save the position"},
      {Op::LOAD, "LOAD", O::none, push_value, F::next, "restore a position; push whether it was restored"},
      {Op::MINUS, "MINUS", O::none, unary, F::next, "negate an int"},
      {Op::ADD, "ADD", O::none, binary, F::next, "add two ints"},
      {Op::SUB, "SUB", O::none, binary, F::next, "subtract the top int from the one below"},
      {Op::MUL, "MUL", O::none, binary, F::next, "multiply two ints"},
      {Op::DIV, "DIV", O::none, binary, F::next, "divide the int below by the top int"},
      {Op::MOD, "MOD", O::none, binary, F::next, "the remainder of the int below by the top int"},
      {Op::EQ, "EQ", O::none, binary, F::next, "1 if two ints are equal, else 0"},
      {Op::NE, "NE", O::none, binary, F::next, "1 if two ints differ, else 0"},
      {Op::GT, "GT", O::none, binary, F::next, "1 if the int below is greater than the top int, else 0"},
      {Op::LT, "LT", O::none, binary, F::next, "1 if the int below is less than the top int, else 0"},
      {Op::GE, "GE", O::none, binary, F::next, "1 if the int below is at least the top int, else 0"},
      {Op::LE, "LE", O::none, binary, F::next, "1 if the int below is at most the top int, else 0"},
      {Op::OEQ, "OEQ", O::none, binary, F::next, "1 if two objects are the same, else 0"},
      {Op::ONE, "ONE", O::none, binary, F::next, "1 if two objects differ, else 0"},
      {Op::RANDOM, "RANDOM", O::none, unary, F::next, "a random number modulo the int taken"},
      {Op::IS, "IS", O::klass, unary, F::next, "1 if the object is of the class, else 0"},
      {Op::NEXT, "NEXT", O::none, unary, F::next, "the next object in creation order, or null"},
  }};
}();

constexpr bool table_rows_match_codes() {
  for (int i = 0; i < nopcodes; ++i)
    if (static_cast<int>(opcode_table[i].code) != i) return false;
  return true;
}
static_assert(table_rows_match_codes(), "row i of the opcode table must describe opcode i");

// A jump has a jump operand and nothing else does.
constexpr bool jumps_have_jump_operands() {
  for (const OpcodeInfo& row : opcode_table)
    if (row.jumps() != (row.operand == Operand::jump)) return false;
  return true;
}
static_assert(jumps_have_jump_operands(), "exactly the jumps take a jump operand");

// The table row of an opcode, or null for a code outside 0 to 44.
constexpr const OpcodeInfo* find_opcode(int code) {
  return code >= 0 && code < nopcodes ? &opcode_table[code] : nullptr;
}
