// Where things are on disk: the tests the programs make of folders, and the folder of the
// running program, from which umc finds the kit's library and web player.
#pragma once

#include <string>

// Whether path names a folder (following links).
bool is_folder(const std::string& path);

// The folder of the running program's executable, with its final '/'; empty when it cannot be
// told.
std::string program_folder();
