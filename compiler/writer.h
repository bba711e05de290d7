// The game file writer: turns the compiler's tables into the game file's records (every
// allocation the writing needs happens before the file exists), creates the file, makes the
// whole-program checks in file order and has format/ write the records. Each check reports an
// ordinary error and the checks go on, so one run lists every problem; the driver deletes the
// file afterwards when any error was reported. A failure to create or write the file removes
// the partly written file and ends the program.
#pragma once

struct Compiler;

void write_game_file(Compiler& compiler, const char* name);

// Deletes a game file (a failure is ignored); a name that designates a device or another
// special file is left alone. A symbolic link is followed: the regular file it leads to is
// deleted and the link is kept.
void remove_game_file(const char* name);
