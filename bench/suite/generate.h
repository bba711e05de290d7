// The suite's generated inputs: game sources, their Lua equivalents and the standard input that
// drives them. Every generator is deterministic (fixed sizes, a fixed pseudo-random sequence),
// so that every run of the suite times the same text. Each returns false when a file cannot be
// written.
#pragma once

#include <filesystem>

namespace bench {

// match.s, match.lua and match.in in dir: a game of 200 classes and 320 verb patterns, a Lua
// program that reads and matches commands against the same vocabulary, phrases and patterns,
// and 100,000 commands for both. Both print the same bytes for the same input.
bool write_match_game(const std::filesystem::path& dir);

// NAME.s and NAME.lua in dir: the same program of about `lines` lines in each language
// (globals, properties, classes and a chain of methods that use them), for timing the compilers.
// Stores the number of lines of the game source in *written.
bool write_compile_source(const std::filesystem::path& dir, const char* name, int lines, int* written);

// NAME.s and NAME.lua in dir: a game whose init creates `objects` objects of 8 properties and
// keeps them alive (a Lua program that makes as many tables of 8 fields); both end at once.
bool write_memory_game(const std::filesystem::path& dir, const char* name, int objects);

// NAME.s in dir: a game whose init creates `objects` linked objects of 8 properties, with the
// commands "save" and "restore"; and its inputs: NAME.none (nothing), NAME.save (`times` saves
// to NAME.pos) and NAME.restore (one save, then `times` restores of it).
bool write_save_game(const std::filesystem::path& dir, const char* name, int objects, int times);

}  // namespace bench
