// The game loader: reads the whole game file into a program, front to back in file order,
// closes it and checks it (checker.h) before anything runs; each method's code is translated
// (translator.h) when the method first runs.
#pragma once

#include <memory>

#include "interpreter/program.h"

namespace umi {

// Opens, reads and checks the game file; returns only when the game can be played. A file that
// cannot be opened or read, does not start with the game magic or fails a check ends the
// program with one line on standard error and status 1. With fuse false the code is translated
// one instruction at a time (see translate).
std::shared_ptr<const Program> load_program(const char* name, bool fuse = true);

}  // namespace umi
