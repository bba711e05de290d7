// umi's command line: options, GNU style, then the game file.
//
//   umi [--seed N] [--width N] [--height N] [--echo] [--transcript FILE] [--check FILE] GAME
//
// An option's value follows it as the next argument or after `=` (`--seed 7`, `--seed=7`).
// Only arguments that start with `--` are options, and `--` alone ends them, so a game file
// with any other name (`-`, `-x`, `?x`) is played as before. An unknown option, a missing or
// bad value, no game or more than one is a usage error, as a wrong call always was.
#pragma once

#include <cstdint>
#include <string>

namespace umi {

struct PlayOptions {
  bool seeded = false;     // --seed given, or implied by --check
  std::uint16_t seed = 0;  // 0 to 65535
  int width = 79;          // the wrap column; 0: no wrapping
  int height = 24;         // lines between MORE pauses; 0: no pause
  bool echo = false;       // print each typed line after its prompt
  std::string transcript;  // empty: none
  std::string check;       // a walkthrough test file to play and report on; empty: play
  std::string game;
};

// The widths accepted are the console's page widths (0 to MAX_SCREEN_WIDTH).
inline constexpr int MAX_HEIGHT = 1000;

// Reads the arguments after the program's name; false on a usage error.
bool parse_play_options(int argc, char** argv, PlayOptions& out);

// The lines that --help shows about the options.
extern const char* const play_options_help;

}  // namespace umi
