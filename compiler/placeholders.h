// The compiler's placeholders for break and continue: raw opcode values that no game file holds; the writer refuses any left unpatched.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t BREAK_PLACEHOLDER = 0xFFFE, CONTINUE_PLACEHOLDER = 0xFFFF;
