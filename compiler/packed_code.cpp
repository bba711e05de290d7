#include "compiler/packed_code.h"

#include <algorithm>
#include <cstring>

#include "compiler/diagnostics.h"

namespace {

using packed_code::codes;
using packed_code::plain_codes;
using packed_code::short_operands;

// (The table is built at compile time: short forms past the last byte would not compile.)

}  // namespace

PackedCode::PackedCode(const std::vector<Instruction>& code) {
  std::vector<std::uint8_t> scratch;
  *this = PackedCode(code, scratch);
}

PackedCode::PackedCode(const std::vector<Instruction>& code, std::vector<std::uint8_t>& scratch) : count_(code.size()) {
  // No instruction takes more than four bytes.
  scratch.resize(code.size() * 4);
  std::uint8_t* p = scratch.data();
  bool placeholders = false;
  for (const Instruction& instruction : code) {
    unsigned opcode = instruction.opcode;
    UMC_CHECK(opcode < plain_codes);
    placeholders |= opcode >= nopcodes;
    int first = codes.first_short[opcode];
    // A negative operand is a large one here: it takes the long form.
    auto operand = static_cast<std::uint16_t>(instruction.operand);
    if (first < 0) {
      UMC_CHECK(operand == 0);
      *p++ = static_cast<std::uint8_t>(opcode);
    } else if (operand < short_operands) {
      *p++ = static_cast<std::uint8_t>(first + operand);
    } else if (operand < 0xFF) {
      p[0] = static_cast<std::uint8_t>(opcode);
      p[1] = static_cast<std::uint8_t>(operand);
      p += 2;
    } else {
      p[0] = static_cast<std::uint8_t>(opcode);
      p[1] = 0xFF;
      p[2] = static_cast<std::uint8_t>(operand & 0xFF);
      p[3] = static_cast<std::uint8_t>(operand >> 8);
      p += 4;
    }
  }
  placeholders_ = placeholders;
  auto bytes = static_cast<std::size_t>(p - scratch.data());
  if (bytes == 0) return;
  bytes_.reset(new std::uint8_t[bytes]);
  std::memcpy(bytes_.get(), scratch.data(), bytes);
}

void PackedCode::unpack(std::vector<Instruction>& into) const {
  into.resize(count_);
  Instruction* out = into.data();
  for_each([&out](Instruction instruction) { *out++ = instruction; });
}

void CodeBuilder::grow() { bytes_.resize(bytes_.size() < 256 ? 256 : bytes_.size() * 2); }

int CodeBuilder::append_patchable(unsigned opcode, int operand) {
  if (bytes_.size() - used_ < 4) grow();
  patchable_.push_back({count_, used_});
  put_long(bytes_.data() + used_, opcode, static_cast<std::uint16_t>(operand));
  return count_++;
}

std::size_t CodeBuilder::offset_of(int position) const {
  // A jump is mostly set soon after it is appended, with few jumps appended since: those are
  // looked at first, then the rest halved.
  constexpr std::size_t recent = 4;
  std::size_t n = patchable_.size();
  for (std::size_t i = n; i > 0 && i + recent > n; --i)
    if (patchable_[i - 1].position == position) return patchable_[i - 1].offset;
  auto site = std::lower_bound(patchable_.begin(), patchable_.end(), position,
                               [](const Site& s, int p) { return s.position < p; });
  UMC_CHECK(site != patchable_.end() && site->position == position);
  return site->offset;
}

void CodeBuilder::rewrite(int position, unsigned opcode, int operand) {
  UMC_CHECK(patchable(opcode));
  std::uint8_t* p = bytes_.data() + offset_of(position);
  auto bits = static_cast<std::uint16_t>(operand);
  p[0] = static_cast<std::uint8_t>(opcode);
  p[2] = static_cast<std::uint8_t>(bits & 0xFF);
  p[3] = static_cast<std::uint8_t>(bits >> 8);
}

namespace {

// The shortest form of an instruction that takes an operand, written at out; returns its size.
std::size_t put_shortest(std::uint8_t* out, unsigned opcode, std::uint16_t bits) {
  int first = codes.first_short[opcode];
  if (bits < short_operands) {
    out[0] = static_cast<std::uint8_t>(first + bits);
    return 1;
  }
  out[0] = static_cast<std::uint8_t>(opcode);
  if (bits < 0xFF) {
    out[1] = static_cast<std::uint8_t>(bits);
    return 2;
  }
  out[1] = 0xFF;
  out[2] = static_cast<std::uint8_t>(bits & 0xFF);
  out[3] = static_cast<std::uint8_t>(bits >> 8);
  return 4;
}

}  // namespace

PackedCode CodeBuilder::packed(bool placeholders) const {
  PackedCode code;
  code.count_ = static_cast<std::size_t>(count_);
  code.placeholders_ = placeholders;
  if (used_ == 0) return code;
  // The jumps and placeholders, set now, shrink to their shortest forms: the code kept has
  // exactly the bytes it needs.
  std::uint8_t scratch[4];
  std::size_t size = used_;
  for (const Site& site : patchable_) {
    const std::uint8_t* at = bytes_.data() + site.offset;
    size -= 4 - put_shortest(scratch, at[0], static_cast<std::uint16_t>(at[2] | at[3] << 8));
  }
  code.bytes_.reset(new std::uint8_t[size]);
  std::uint8_t* out = code.bytes_.get();
  std::size_t from = 0;
  for (const Site& site : patchable_) {
    std::memcpy(out, bytes_.data() + from, site.offset - from);
    out += site.offset - from;
    const std::uint8_t* at = bytes_.data() + site.offset;
    out += put_shortest(out, at[0], static_cast<std::uint16_t>(at[2] | at[3] << 8));
    from = site.offset + 4;
  }
  std::memcpy(out, bytes_.data() + from, used_ - from);
  return code;
}
