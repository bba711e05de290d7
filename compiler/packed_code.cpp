#include "compiler/packed_code.h"

#include <array>

#include "compiler/diagnostics.h"
#include "compiler/placeholders.h"
#include "format/opcodes.h"

namespace {

// Whether an opcode keeps an operand: the instruction table says so, and a placeholder has one.
constexpr std::array<bool, 256> operand_table = [] {
  std::array<bool, 256> table{};
  for (int op = 0; op < nopcodes; ++op) table[static_cast<std::size_t>(op)] = opcode_table[static_cast<std::size_t>(op)].takes_operand();
  table[BREAK_PLACEHOLDER] = table[CONTINUE_PLACEHOLDER] = true;
  return table;
}();
static_assert(CONTINUE_PLACEHOLDER < 256, "every opcode the compiler emits fits in a byte");

bool short_operand(std::int16_t operand) { return operand >= 0 && operand < 0xFF; }

}  // namespace

bool PackedCode::has_operand(std::uint16_t opcode) { return operand_table[opcode]; }

PackedCode::PackedCode(const std::vector<Instruction>& code) : count_(code.size()) {
  std::size_t bytes = 0;
  for (const Instruction& instruction : code) {
    UMC_CHECK(instruction.opcode < 256);
    bytes += !has_operand(instruction.opcode) ? 1 : short_operand(instruction.operand) ? 2 : 4;
  }
  if (bytes == 0) return;
  bytes_.reset(new std::uint8_t[bytes]);
  std::uint8_t* p = bytes_.get();
  for (const Instruction& instruction : code) {
    *p++ = static_cast<std::uint8_t>(instruction.opcode);
    if (!has_operand(instruction.opcode)) {
      UMC_CHECK(instruction.operand == 0);
      continue;
    }
    auto bits = static_cast<std::uint16_t>(instruction.operand);
    if (short_operand(instruction.operand)) {
      *p++ = static_cast<std::uint8_t>(bits);
    } else {
      *p++ = 0xFF;
      *p++ = static_cast<std::uint8_t>(bits & 0xFF);
      *p++ = static_cast<std::uint8_t>(bits >> 8);
    }
  }
}

void PackedCode::unpack(std::vector<Instruction>& into) const {
  into.clear();
  for_each([&into](Instruction instruction) { into.push_back(instruction); });
}
