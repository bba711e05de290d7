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

// The opcodes that take an operand, in order: their place here picks their range of codes.
struct ShortForms {
  std::array<std::uint16_t, 256> opcode_of{};  // by place
  std::array<int, 256> place_of{};             // by opcode, -1 for none
  unsigned count = 0;
};
constexpr ShortForms short_forms = [] {
  ShortForms forms;
  for (int& place : forms.place_of) place = -1;
  for (unsigned op = 0; op < 256; ++op) {
    if (!operand_table[op]) continue;
    forms.place_of[op] = static_cast<int>(forms.count);
    forms.opcode_of[forms.count++] = static_cast<std::uint16_t>(op);
  }
  return forms;
}();

static_assert(CONTINUE_PLACEHOLDER < PackedCode::plain_codes, "every opcode the compiler emits has a code of its own");
static_assert(PackedCode::plain_codes + short_forms.count * PackedCode::short_operands <= 256, "the short forms fit in a byte");

bool byte_operand(std::int16_t operand) { return operand >= 0 && operand < 0xFF; }

}  // namespace

bool PackedCode::has_operand(std::uint16_t opcode) { return operand_table[opcode]; }

Instruction PackedCode::short_form(std::uint8_t code) {
  unsigned index = code - plain_codes;
  return {short_forms.opcode_of[index / short_operands], static_cast<std::int16_t>(index % short_operands)};
}

PackedCode::PackedCode(const std::vector<Instruction>& code) : count_(code.size()) {
  std::size_t bytes = 0;
  for (const Instruction& instruction : code) {
    UMC_CHECK(instruction.opcode < 256);
    bool small = instruction.operand >= 0 && instruction.operand < static_cast<int>(short_operands);
    bytes += !has_operand(instruction.opcode) || small ? 1 : byte_operand(instruction.operand) ? 2 : 4;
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
    if (instruction.operand >= 0 && instruction.operand < static_cast<int>(short_operands)) {
      auto place = static_cast<unsigned>(short_forms.place_of[instruction.opcode]);
      p[-1] = static_cast<std::uint8_t>(plain_codes + place * short_operands + static_cast<unsigned>(instruction.operand));
      continue;
    }
    auto bits = static_cast<std::uint16_t>(instruction.operand);
    if (byte_operand(instruction.operand)) {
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
