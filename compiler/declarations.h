// The top of the compiler's one-pass parser: reads every declaration of the source into the
// tables and compiles each method body.
#pragma once

#include "compiler/compiler.h"

// Reads the first token, prepares the tables (the player global, the null string) and reads
// declarations until the end of the source.
void compile(Compiler& compiler);
