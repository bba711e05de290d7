/*
 * Byte-wise text helpers that reject no input and ignore the locale.
 */
#include "support/text.h"

#include <cstring>
#include <string>

std::uint8_t hex_digit_value(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<std::uint8_t>(u - 87);
  if (u >= 'A' && u <= 'Z') return static_cast<std::uint8_t>(u - 55);
  return static_cast<std::uint8_t>(u - 48);
}

// '4' and 'a' give 0x40 | 10 = 0x4A.
std::uint8_t hex_byte(char first, char second) {
  return static_cast<std::uint8_t>(((hex_digit_value(first) << 4) & 0xFF) | hex_digit_value(second));
}

std::string add_extension(const char* name, const char* extension) {
  std::size_t n = std::strlen(name);
  std::size_t p = 0;
  // Stops before index 0, leaving p at 0 for the first character: "a.b/game" stops at '/' and
  // gains the extension, ".s" stays as it is.
  for (std::size_t i = n; i-- > 1;) {
    if (name[i] == '.' || name[i] == '/' || name[i] == '\\') {
      p = i;
      break;
    }
  }
  if (n > 0 && name[p] == '.') return name;
  return std::string(name) + extension;
}

// Elements are themselves pointers, hence the extra dereference.
int compare_word_ptrs(const void* a, const void* b) {
  return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}
