// Taking back commands: a command undone leaves the game in exactly the state it had before
// (the same saved bytes, the same generator, scratch and handles), redone in exactly the state
// after it; the history keeps 100 levels and drops the oldest past them, a world too large for
// the memory budget keeps fewer levels but never none, and a restore clears it.
//
// Commands are read from the console, and the end of the input ends the process with status 0;
// each test therefore plays in a child process, which tells by a status of its own that it came
// to the end of its checks and whether they held.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/history.h"
#include "interpreter/match.h"
#include "interpreter/save.h"
#include "tests/support/in_child.h"
#include "tests/support/loaded_game.h"

namespace {

using namespace umvir_test;
using namespace umi;
using O = Op;

// Globals: the player, the thing made last, a count and the last roll. "make" counts and makes
// a thing whose property holds the count; "roll" draws a number below 1000; "shuffle" destroys
// the thing (its slot is free again), writes through the null it leaves (scratch), makes a new
// thing in the old slot with a drawn number and draws a roll. Every object is of class 0.
gamefile::GameFile world_game() {
  gamefile::GameFile g = small_game();
  g.globals = {OBJECT, OBJECT, INT, INT};
  g.vocabulary = {"make", "roll", "shuffle"};
  g.methods[0].code = instructions({{O::REFGLOBALVAR, 0}, {O::CREATE, 0}, {O::ASSIGN}});
  add_command(g, 0, {{O::REFGLOBALVAR, 2}, {O::REFGLOBALVAR, 2}, {O::DEREF}, {O::INT, 1}, {O::ADD}, {O::ASSIGN},
                     {O::REFGLOBALVAR, 1}, {O::CREATE, 0}, {O::ASSIGN},
                     {O::REFGLOBALVAR, 1}, {O::DEREF}, {O::REFPROPERTY, 0}, {O::REFGLOBALVAR, 2}, {O::DEREF}, {O::ASSIGN}});
  add_command(g, 1, {{O::REFGLOBALVAR, 3}, {O::INT, 1000}, {O::RANDOM}, {O::ASSIGN}});
  add_command(g, 2, {{O::REFGLOBALVAR, 1}, {O::DEREF}, {O::DESTROY},
                     {O::REFGLOBALVAR, 1}, {O::DEREF}, {O::REFPROPERTY, 0}, {O::REFGLOBALVAR, 2}, {O::DEREF}, {O::INT, 100},
                     {O::ADD}, {O::ASSIGN},
                     {O::REFGLOBALVAR, 1}, {O::CREATE, 0}, {O::ASSIGN},
                     {O::REFGLOBALVAR, 1}, {O::DEREF}, {O::REFPROPERTY, 0}, {O::INT, 1000}, {O::RANDOM}, {O::ASSIGN},
                     {O::REFGLOBALVAR, 3}, {O::INT, 1000}, {O::RANDOM}, {O::ASSIGN}});
  return g;
}

// Reads the console's input from the text while the body runs.
void typing(Game& game, std::string typed, const std::function<void()>& body) {
  std::FILE* in = fmemopen(typed.data(), typed.size(), "r");
  game.console.set_input(in);
  body();
  game.console.set_input(nullptr);
  std::fclose(in);
}

// Plays one command for each line of the text.
void play(Game& game, const std::string& lines) {
  int commands = 0;
  for (char c : lines) commands += c == '\n';
  typing(game, lines, [&] {
    for (int i = 0; i < commands; ++i) match_command(game);
  });
}

// The bytes a save of the game in play writes.
std::string saved_bytes(Game& game) {
  const std::string path = temp_game_path();
  typing(game, path + "\n", [&] { save_position(game); });
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::remove(path.c_str());
  EXPECT_FALSE(bytes.str().empty());
  return bytes.str();
}

// What a game's state is, beyond its saved bytes: what the save leaves out and a command can
// still observe.
struct Unsaved {
  std::uint32_t random;
  Cell scratch;
  std::vector<Cell> globals;  // the handles themselves, generations included
  std::size_t slots;
  bool operator==(const Unsaved&) const = default;
};

Unsaved unsaved(const Game& game) {
  return {game.random.state, game.scratch, game.globals, game.objects.nslots()};
}

TEST(History, UndoAndRedoGiveBackTheExactStates) {
  in_child([] {
    Loaded loaded(world_game());
    Game& game = loaded.game;
    start_game(game);
    game.random.state = 7;
    play(game, "make\nmake\nroll\n");
    const std::string before = saved_bytes(game);
    const Unsaved before_unsaved = unsaved(game);

    play(game, "shuffle\n");
    const std::string after = saved_bytes(game);
    const Unsaved after_unsaved = unsaved(game);
    ASSERT_NE(after, before);
    ASSERT_NE(after_unsaved.random, before_unsaved.random);
    ASSERT_NE(after_unsaved.scratch, before_unsaved.scratch);
    ASSERT_NE(after_unsaved.globals[1], before_unsaved.globals[1]);  // a new generation in the slot

    ASSERT_TRUE(game.history.undo(game));
    EXPECT_EQ(saved_bytes(game), before);
    EXPECT_EQ(unsaved(game), before_unsaved);
    EXPECT_TRUE(game.objects.exists(before_unsaved.globals[1]));  // the destroyed thing lives again

    ASSERT_TRUE(game.history.redo(game));
    EXPECT_EQ(saved_bytes(game), after);
    EXPECT_EQ(unsaved(game), after_unsaved);
    EXPECT_FALSE(game.objects.exists(before_unsaved.globals[1]));
    EXPECT_FALSE(game.history.redo(game));

    // Undone and played again, the command does the same: the generator came back too.
    ASSERT_TRUE(game.history.undo(game));
    play(game, "shuffle\n");
    EXPECT_EQ(saved_bytes(game), after);
    EXPECT_EQ(unsaved(game), after_unsaved);
    EXPECT_EQ(game.history.redo_levels(), 0u);  // a new command dropped what redo held
  });
}

TEST(History, KeepsTheNewestHundredLevels) {
  in_child([] {
    Loaded loaded(world_game());
    Game& game = loaded.game;
    start_game(game);
    std::string lines;
    for (int i = 0; i < 105; ++i) lines += "make\n";
    play(game, lines);
    EXPECT_EQ(game.history.undo_levels(), History::levels);
    for (std::size_t i = 0; i < History::levels; ++i) ASSERT_TRUE(game.history.undo(game)) << i;
    EXPECT_FALSE(game.history.undo(game));
    EXPECT_EQ(int_of(game.globals[2]), 5);  // back to the state after the fifth command
    EXPECT_EQ(game.objects.count(), 6);
    for (std::size_t i = 0; i < History::levels; ++i) ASSERT_TRUE(game.history.redo(game)) << i;
    EXPECT_FALSE(game.history.redo(game));
    EXPECT_EQ(int_of(game.globals[2]), 105);
    EXPECT_EQ(game.objects.count(), 106);
  });
}

TEST(History, ALargeWorldKeepsFewerLevelsWithinTheBudget) {
  in_child([] {
    gamefile::GameFile description = world_game();
    description.properties.assign(64, INT);
    Loaded loaded(description);
    Game& game = loaded.game;
    start_game(game);
    // About 30000 objects of 64 cells: some 15 MB a snapshot.
    for (int i = 0; i < 30000; ++i) game.objects.create(0);
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += "make\n";
    play(game, lines);
    const std::size_t kept = game.history.undo_levels();
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 20u);
    EXPECT_LE(kept * game.objects.nslots() * 64 * sizeof(Cell), History::budget_bytes);
    for (std::size_t i = 0; i < kept; ++i) ASSERT_TRUE(game.history.undo(game));
    EXPECT_FALSE(game.history.undo(game));
    EXPECT_EQ(int_of(game.globals[2]), static_cast<int>(20 - kept));
  });
}

TEST(History, ARestoreClearsIt) {
  in_child([] {
    Loaded loaded(world_game());
    Game& game = loaded.game;
    start_game(game);
    play(game, "make\nmake\n");
    const std::string path = temp_game_path();
    typing(game, path + "\n", [&] { save_position(game); });
    play(game, "make\n");
    ASSERT_EQ(game.history.undo_levels(), 3u);
    // A restore run by a command, as the LOAD instruction runs it.
    game.history.record(game);
    typing(game, path + "\n", [&] { EXPECT_EQ(restore_position(game), 1); });
    game.history.settle(game);
    std::remove(path.c_str());
    EXPECT_EQ(game.history.undo_levels(), 0u);
    EXPECT_FALSE(game.history.undo(game));
    EXPECT_EQ(int_of(game.globals[2]), 2);

    // The next snapshot is copied into the memory of one the restore dropped, which held a
    // larger world: undone, the command leaves exactly the restored position.
    const std::string restored = saved_bytes(game);
    const Unsaved restored_unsaved = unsaved(game);
    play(game, "shuffle\n");
    ASSERT_TRUE(game.history.undo(game));
    EXPECT_EQ(saved_bytes(game), restored);
    EXPECT_EQ(unsaved(game), restored_unsaved);

    // A restore that fails changes nothing, and the command stays undoable.
    play(game, "make\n");
    game.history.record(game);
    typing(game, path + "\n", [&] { EXPECT_EQ(restore_position(game), 0); });
    game.history.settle(game);
    EXPECT_EQ(game.history.undo_levels(), 2u);
  });
}

}  // namespace
