// The code of one method of a game file as text lines ("INT 6", "JMP -21", "DEREF"), read
// through the game file decoder and named from the instruction table.
#pragma once

#include <string>

// On success returns true and sets lines (each line ends with a line feed). When the file
// cannot be decoded (the decoder's message: a missing file, a wrong magic, a file that ends
// early) or has no method of that index, returns false and sets error. The decoder ends its
// process on a failure, so it runs in a child process: a damaged file fails the check, never
// the caller.
bool method_code(const std::string& path, int method, std::string& lines, std::string& error);
