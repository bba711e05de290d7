// The game file layout: reading and writing primitives over a BinFile.
//
// The file is a flat stream of 16-bit little-endian words and counted strings (a word n, then
// n bytes, no terminator): magic "umv\0", the string table, global and property types, the
// sorted vocabulary, the classes and the methods, each count followed by its items. Every
// read goes through checked_read, so a file that ends early stops the program with the read
// message; nothing here checks counts or indices.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/binfile.h"

inline constexpr std::array<unsigned char, 4> game_magic{'u', 'm', 'v', 0};

// Type codes of variables, properties, arguments and method results.
enum class Type : std::int16_t { VOID = 0, INT = 1, STR = 2, OBJECT = 3 };

// "VOID", "INT", "STR", "OBJECT" for the codes 0 to 3; null for any other code.
const char* type_name(int code);

// One instruction as stored: opcode word then signed operand word.
struct Instruction {
  std::uint16_t opcode;
  std::int16_t operand;
};

// Decodes one 4-byte instruction.
constexpr Instruction decode_instruction(const unsigned char* bytes) {
  return {static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8),
          static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8))};
}

// Reading.
std::int16_t read_word(BinFile& file);
// Reads a counted string; a negative count reads nothing and gives the empty string.
std::string read_counted_string(BinFile& file);

// Writing.
void write_word(BinFile& file, std::int16_t value);
void write_counted_string(BinFile& file, std::string_view text);
void write_instruction(BinFile& file, Instruction instruction);
