#include "format/gamefile.h"

const char* type_name(int code) {
  static constexpr const char* names[] = {"VOID", "INT", "STR", "OBJECT"};
  return code >= 0 && code < 4 ? names[code] : nullptr;
}

std::int16_t read_word(BinFile& file) {
  unsigned char bytes[2];
  checked_read(file, bytes, 2);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

std::string read_counted_string(BinFile& file) {
  std::int16_t length = read_word(file);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  checked_read(file, text.data(), text.size());
  return text;
}

void write_word(BinFile& file, std::int16_t value) {
  auto bits = static_cast<std::uint16_t>(value);
  unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFF), static_cast<unsigned char>(bits >> 8)};
  checked_write(file, bytes, 2);
}

void write_counted_string(BinFile& file, std::string_view text) {
  write_word(file, static_cast<std::int16_t>(text.size()));
  checked_write(file, text.data(), text.size());
}

void write_instruction(BinFile& file, Instruction instruction) {
  write_word(file, static_cast<std::int16_t>(instruction.opcode));
  write_word(file, instruction.operand);
}
