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
#include <cstdint>
#include <memory>
#include <vector>

#include "format/gamefile.h"

class PackedCode {
 public:
  // The codes of the opcodes and placeholders, and how many operands of each opcode that
  // takes one have a code of their own.
  static constexpr unsigned plain_codes = 48, short_operands = 14;

  PackedCode() = default;
  explicit PackedCode(const std::vector<Instruction>& code);

  // The number of instructions.
  std::size_t size() const { return count_; }

  // Replaces the contents of into with the instructions; allocates nothing when into has room.
  void unpack(std::vector<Instruction>& into) const;

  // Calls visit(instruction) for each instruction in order.
  template <typename Visit>
  void for_each(Visit visit) const {
    const std::uint8_t* p = bytes_.get();
    for (std::size_t i = 0; i < count_; ++i) visit(next(p));
  }

 private:
  static bool has_operand(std::uint16_t opcode);
  // The instruction that a byte past the plain codes stands for.
  static Instruction short_form(std::uint8_t code);
  static Instruction next(const std::uint8_t*& p) {
    if (*p >= plain_codes) return short_form(*p++);
    Instruction instruction{*p++, 0};
    if (has_operand(instruction.opcode)) {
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
};
