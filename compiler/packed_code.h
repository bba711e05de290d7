// A compiled method's code as the compiler keeps it until the game file is written: each
// instruction as its opcode byte, followed, for an instruction that takes an operand (and for
// the break and continue placeholders), by the operand in one byte when it is 0 to 254 and
// otherwise by the byte 255 and the operand's two bytes, low first. Every other instruction's
// operand is 0 (emit makes sure of it), so none is kept. A method's code takes about a third
// of its size as instructions, and exactly the bytes it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "format/gamefile.h"

class PackedCode {
 public:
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
  static Instruction next(const std::uint8_t*& p) {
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
