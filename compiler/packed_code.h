// A compiled method's code as the compiler keeps it until the game file is written.
//
// An instruction without an operand is its opcode byte (every such operand is 0: emit makes
// sure of it). An instruction that takes an operand (the break and continue placeholders
// included) with an operand from 0 to short_operands - 1 is one byte, a code of its own past
// the opcodes; with any other operand it is its opcode byte followed by the operand in one
// byte when it is below 255, or by the byte 255 and the operand's two bytes, low first. Most
// instructions take one byte and a method's code has exactly the bytes it needs: about a third
// of its size as instructions.
//
// The code is packed as it is compiled (CodeBuilder): a jump and a placeholder, whose operand
// is set later, take the long form, with room for any operand, until the method is complete
// and they shrink to their shortest; the rest take their shortest at once.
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

  friend class CodeBuilder;

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t count_ = 0;
  bool placeholders_ = false;
};

// A method's code while it is compiled, packed as each instruction is appended. Positions are
// instruction numbers, from 0; the jumps and placeholders are found by their position, so that
// their operand (and a placeholder's opcode) can be set once their targets are known.
class CodeBuilder {
 public:
  // The number of instructions appended.
  int size() const { return count_; }
  // Empties the code, keeping its room for the next method.
  void clear() {
    used_ = 0;
    count_ = 0;
    patchable_.clear();
  }

  // Appends an instruction; returns its position. The opcode is below packed_code::plain_codes,
  // and the operand is 0 for an opcode that takes none.
  int append(unsigned opcode, int operand) {
    if (patchable(opcode)) return append_patchable(opcode, operand);
    if (bytes_.size() - used_ < 4) grow();
    std::uint8_t* p = bytes_.data() + used_;
    int first = packed_code::codes.first_short[opcode];
    auto bits = static_cast<std::uint16_t>(operand);  // a negative operand takes the long form
    if (first < 0) {
      *p = static_cast<std::uint8_t>(opcode);
      used_ += 1;
    } else if (bits < packed_code::short_operands) {
      *p = static_cast<std::uint8_t>(first + bits);
      used_ += 1;
    } else if (bits < 0xFF) {
      p[0] = static_cast<std::uint8_t>(opcode);
      p[1] = static_cast<std::uint8_t>(bits);
      used_ += 2;
    } else {
      put_long(p, opcode, bits);
    }
    return count_++;
  }

  // The opcode of the jump or placeholder at position, and setting it with an operand.
  unsigned opcode_at(int position) const { return bytes_[offset_of(position)]; }
  void rewrite(int position, unsigned opcode, int operand);

  // The code as kept once the method is complete; placeholders tells whether any is left.
  PackedCode packed(bool placeholders) const;

 private:
  // Whether the operand of an instruction is set after it is appended.
  static constexpr bool patchable(unsigned opcode) {
    return opcode >= static_cast<unsigned>(nopcodes) || opcode_table[opcode].jumps();
  }
  void put_long(std::uint8_t* p, unsigned opcode, std::uint16_t bits) {
    p[0] = static_cast<std::uint8_t>(opcode);
    p[1] = 0xFF;
    p[2] = static_cast<std::uint8_t>(bits & 0xFF);
    p[3] = static_cast<std::uint8_t>(bits >> 8);
    used_ += 4;
  }
  void grow();
  // append for a jump or placeholder: out of line, so that the parser's frames stay small.
  int append_patchable(unsigned opcode, int operand);
  // The byte offset of the jump or placeholder at position.
  std::size_t offset_of(int position) const;

  struct Site {
    int position;
    std::size_t offset;
  };
  std::vector<std::uint8_t> bytes_;  // the packed code in [0, used_), then room
  std::size_t used_ = 0;
  int count_ = 0;
  std::vector<Site> patchable_;      // the jumps and placeholders, in order
};
