// Text routines: hex digits, file-name extensions and the vocabulary comparison.
#pragma once

#include <cstdint>
#include <string>

// The value of one hex digit, computed without rejecting anything: 'a'..'z' give c - 87,
// 'A'..'Z' give c - 55, every other character c - 48, all modulo 256.
std::uint8_t hex_digit_value(char c);

// The byte that two such digits form: ((first << 4) & 0xFF) | second, kept to 8 bits.
std::uint8_t hex_byte(char first, char second);

// The name with a default extension added when it has none. The name has an extension when the
// last '.', '/' or '\' at a position from 1 on (or the first character, when there is none)
// is a '.'.
std::string add_extension(const char* name, const char* extension);

// Comparison for bsearch/qsort over an array of pointers to terminated strings: a and b each
// designate an element; the result is the byte-wise comparison of the two texts.
int compare_word_ptrs(const void* a, const void* b);
