// The top of the compiler's one-pass parser: reads every declaration of the source file into
// the tables and compiles each method body.
#pragma once

// Method bodies above this many instructions (65535 bytes of code) are refused.
inline constexpr int max_method_size = 16383;

// Prepares the tables and reads declarations until the end of the source, which open_source
// has opened.
void compile();

// Reads declarations from the current token to the end of the source (the source is open).
void compile_declarations();
