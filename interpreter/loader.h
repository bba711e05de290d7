// The game loader: reads the whole game file into the tables of the runtime model, front to
// back in file order, closes it, and checks it (verify.h) before anything runs.
#pragma once

namespace umi {

// Opens, reads and checks the game file; returns only when the game can be played. A file that
// cannot be opened or read, does not start with the game magic or fails a check ends the
// program with one line on standard error and status 1.
void load_game(const char* name);

}  // namespace umi
