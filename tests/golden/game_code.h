// A small game file decoder for tests, independent of the programs' readers: extracts the
// code of one method as text lines ("INT 6", "JMP -21", "DEREF").
#pragma once

#include <string>

// On success returns true and sets lines (each line ends with a line feed); on a malformed
// file or a missing method returns false and sets error.
bool method_code(const std::string& bytes, int method, std::string& lines, std::string& error);
