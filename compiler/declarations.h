// The top of the compiler's one-pass parser: reads every declaration of the source into the
// tables and compiles each method body.
#pragma once

#include "compiler/compiler.h"

// Reads the first token, prepares the tables (the player global, the null string) and reads
// declarations until the end of the source. Returns false when it stopped early, between two
// declarations, because included files made the source longer than the stack it runs on was
// sized for: it is then called again, on a larger stack, and goes on where it stopped.
bool compile(Compiler& compiler);
