#include "compiler/packed_code.h"

#include "compiler/diagnostics.h"

namespace {

using packed_code::codes;
using packed_code::plain_codes;
using packed_code::short_operands;

// (The table is built at compile time: short forms past the last byte would not compile.)

// The bytes of one instruction.
std::size_t packed_size(Instruction instruction) {
  int first = codes.first_short[instruction.opcode];
  if (first < 0 || (instruction.operand >= 0 && instruction.operand < static_cast<int>(short_operands))) return 1;
  return instruction.operand >= 0 && instruction.operand < 0xFF ? 2 : 4;
}

}  // namespace

PackedCode::PackedCode(const std::vector<Instruction>& code) : count_(code.size()) {
  std::size_t bytes = 0;
  for (const Instruction& instruction : code) {
    UMC_CHECK(instruction.opcode < plain_codes);
    bytes += packed_size(instruction);
  }
  if (bytes == 0) return;
  bytes_.reset(new std::uint8_t[bytes]);
  std::uint8_t* p = bytes_.get();
  for (const Instruction& instruction : code) {
    int first = codes.first_short[instruction.opcode];
    if (first < 0) {
      UMC_CHECK(instruction.operand == 0);
      *p++ = static_cast<std::uint8_t>(instruction.opcode);
      continue;
    }
    if (instruction.operand >= 0 && instruction.operand < static_cast<int>(short_operands)) {
      *p++ = static_cast<std::uint8_t>(first + instruction.operand);
      continue;
    }
    *p++ = static_cast<std::uint8_t>(instruction.opcode);
    auto bits = static_cast<std::uint16_t>(instruction.operand);
    if (instruction.operand >= 0 && instruction.operand < 0xFF) {
      *p++ = static_cast<std::uint8_t>(bits);
    } else {
      *p++ = 0xFF;
      *p++ = static_cast<std::uint8_t>(bits & 0xFF);
      *p++ = static_cast<std::uint8_t>(bits >> 8);
    }
  }
}

void PackedCode::unpack(std::vector<Instruction>& into) const {
  into.resize(count_);
  Instruction* out = into.data();
  for_each([&out](Instruction instruction) { *out++ = instruction; });
}
