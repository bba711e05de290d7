// umc's run: the banner, the file names, compiling, writing, and removing the game file after
// errors. Returns the exit status.
#pragma once

#include <string>

// The game file name for an argument: the argument with the extension cut off, where the
// extension starts at a '.' after the last '/' or '\'.
std::string game_file_name(const char* argument);

int run_compiler(int argc, char** argv);
