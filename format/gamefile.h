// The game file's constants: the magic, the type codes, the limits every reader relies on,
// and the stored form of an instruction. The layout itself is known to the decoder
// (decoder.h) and the writer (writer.h) alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::array<unsigned char, 4> game_magic{'u', 'm', 'v', 0};

// Every count and length is a signed 16-bit word, so no list holds more items than this.
inline constexpr std::size_t max_count = 32767;

// The most instructions a method may hold: every jump distance within a method fits in an
// operand.
inline constexpr int max_method_code = 16383;

// Type codes of variables, properties, arguments and method results.
enum class Type : std::int16_t { VOID = 0, INT = 1, STR = 2, OBJECT = 3 };

// "VOID", "INT", "STR", "OBJECT" for the codes 0 to 3; null for any other code.
const char* type_name(int code);

// One instruction as stored: opcode word then signed operand word.
struct Instruction {
  std::uint16_t opcode;
  std::int16_t operand;
};
static_assert(sizeof(Instruction) == 4, "an instruction is stored as two words");
