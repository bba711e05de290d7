// The game file's limit on the size of a method body, as the compiler applies it: the one
// place the compiler takes it from.
#pragma once

// Method bodies above this many instructions (65535 bytes of code) are refused.
inline constexpr int max_method_size = 16383;
