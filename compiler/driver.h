// umc's run: the banner, the file names, compiling, writing, and removing the game file after
// errors.
#pragma once

#include <cstdio>
#include <string>

#include "compiler/include.h"
#include "compiler/source.h"

// The whole program: returns the exit status. The command line is `umc [--web] [-I DIR]... NAME`.
int run_compiler(int argc, char** argv);

// Compiles the bytes of a source into the game file of the given name, reporting source
// problems on messages, and removes the game file again when any error was reported. The
// parser runs on a stack sized for the source. Returns the exit status, 0 or 1; a fatal error
// ends the program.
int compile_game(std::string source, const std::string& game, std::FILE* messages, IncludeSettings settings = {});
int compile_game(Source source, const std::string& game, std::FILE* messages, IncludeSettings settings = {});
