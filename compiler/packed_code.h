// A compiled method's code as the compiler keeps it until the game file is written.
//
// An instruction without an operand is its opcode byte (every such operand is 0: emit makes
// sure of it). An instruction that takes an operand (the break and continue placeholders
// included) with an operand from 0 to short_operands - 1 is one byte, a code of its own past
// the opcodes; with any other operand it is its opcode byte followed by the operand in one
// byte when it is below 255, or by the byte 255 and the operand's two bytes, low first. Most
// instructions take one byte and a method's code has exactly the bytes it needs: about a third
// of its size as instructions.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/placeholders.h"
#include "format/gamefile.h"
#include "format/opcodes.h"

namespace packed_code {

// The codes of the opcodes and placeholders, and how many operands of each opcode that takes
// one have a code of their own.
inline constexpr unsigned plain_codes = 48, short_operands = 14;
static_assert(CONTINUE_PLACEHOLDER < plain_codes, "every opcode the compiler emits has a code of its own");

// What a code byte stands for: an instruction whole, or (with operand_follows added to its
// opcode) an opcode whose operand follows.
inline constexpr std::uint16_t operand_follows = 0x8000;

struct Codes {
  std::array<Instruction, 256> of_byte{};      // decoding
  std::array<int, plain_codes> first_short{};  // encoding: an opcode's first short code, -1 for none
};

inline constexpr Codes codes = [] {
  Codes table;
  unsigned next = plain_codes;
  for (unsigned op = 0; op < plain_codes; ++op) {
    bool operand = op == BREAK_PLACEHOLDER || op == CONTINUE_PLACEHOLDER ||
                   (op < static_cast<unsigned>(nopcodes) && opcode_table[op].takes_operand());
    table.of_byte[op] = {static_cast<std::uint16_t>(operand ? op | operand_follows : op), 0};
    table.first_short[op] = -1;
    if (!operand) continue;
    table.first_short[op] = static_cast<int>(next);
    for (unsigned k = 0; k < short_operands; ++k) table.of_byte[next++] = {static_cast<std::uint16_t>(op), static_cast<std::int16_t>(k)};
  }
  return table;
}();

}  // namespace packed_code

class PackedCode {
 public:
  PackedCode() = default;
  explicit PackedCode(const std::vector<Instruction>& code);
  // The same, packing in scratch first (its contents are lost): the caller keeps one scratch
  // vector for every method, so packing is one pass and the packed code has its exact size.
  PackedCode(const std::vector<Instruction>& code, std::vector<std::uint8_t>& scratch);

  // The number of instructions.
  std::size_t size() const { return count_; }
  // Whether any instruction is a break or continue placeholder.
  bool has_placeholders() const { return placeholders_; }

  // Replaces the contents of into with the instructions; allocates nothing when into has room.
  void unpack(std::vector<Instruction>& into) const;

  // Calls visit(instruction) for each instruction in order.
  template <typename Visit>
  void for_each(Visit visit) const {
    const std::uint8_t* p = bytes_.get();
    for (std::size_t i = 0; i < count_; ++i) visit(next(p));
  }

 private:
  static Instruction next(const std::uint8_t*& p) {
    Instruction instruction = packed_code::codes.of_byte[*p++];
    if (instruction.opcode & packed_code::operand_follows) {
      instruction.opcode &= static_cast<std::uint16_t>(~packed_code::operand_follows);
      if (*p != 0xFF) {
        instruction.operand = static_cast<std::int16_t>(*p++);
      } else {
        instruction.operand = static_cast<std::int16_t>(p[1] | (p[2] << 8));
        p += 3;
      }
    }
    return instruction;
  }

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t count_ = 0;
  bool placeholders_ = false;
};
