// The game file writer: makes the whole-program checks and writes every section of the game
// file in file order. Each check reports an ordinary error and writing goes on, so one run
// lists every problem; the driver deletes the file afterwards when any error was reported.
// A failure to create or write the file removes the partly written file and ends the program.
#pragma once

struct Compiler;

void write_game_file(Compiler& compiler, const char* name);

// Deletes a game file (a failure is ignored); a name that designates a device or another
// special file is left alone.
void remove_game_file(const char* name);
