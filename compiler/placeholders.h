// The compiler's placeholders for break and continue: the first opcode values past the
// instruction table, which no game file holds. A loop turns its own into JMPs when it is
// complete; the writer reports any left unpatched.
#pragma once

#include <cstdint>

#include "format/opcodes.h"

inline constexpr std::uint16_t BREAK_PLACEHOLDER = nopcodes, CONTINUE_PLACEHOLDER = nopcodes + 1;
