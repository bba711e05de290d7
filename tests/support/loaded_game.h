// Playing test games in the interpreter: a game described as records (game_file.h) is written
// to a temporary game file, loaded with load_program as umi loads it, and played in a
// umi::Game whose console output is captured in a string.
#pragma once

#include <memory>
#include <string>

#include "interpreter/game.h"
#include "interpreter/program.h"
#include "tests/support/game_file.h"

namespace umvir_test {

// Writes the game to a temporary file and loads it as umi would (a refused game ends the
// process with the loader's message); the file is removed either way.
std::shared_ptr<const umi::Program> load_test_program(const gamefile::GameFile& game, bool fuse = true);

// Where a game's console output goes in a test, and how many MORE pauses waited for a key.
struct Capture {
  std::string text;
  int key_waits = 0;
};

// Routes the game's console output into capture and counts its MORE waits there.
void capture_console(umi::Game& game, Capture& capture);

// A game loaded from its records, its console captured.
struct Loaded {
  explicit Loaded(const gamefile::GameFile& description, bool fuse = true);
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;

  // Runs the init method as a new game does; returns what the console printed (pending word
  // included, so that a text without a final space still shows).
  std::string run_init();

  Capture out;
  umi::Game game;
};

}  // namespace umvir_test
