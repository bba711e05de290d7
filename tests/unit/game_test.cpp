// The game object: two games loaded one after the other in one process each play by their own
// tables, and a copy of a game taken between commands plays on by itself while the original
// stays as it was.
//
// Playing reads commands until one matches, and the end of the input ends the process with
// status 0; each test therefore plays in a child process, which tells by a status of its own
// that it came to the end of its checks and whether they held.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/match.h"
#include "tests/support/in_child.h"
#include "tests/support/loaded_game.h"

namespace {

using namespace umvir_test;
using namespace umi;
using O = Op;

// A game with the given vocabulary whose player is the one object, of class 0 with the given
// phrase; its command method 1, for the pattern given, prints the reply and ends the game.
gamefile::GameFile one_command_game(std::vector<std::string> vocab, std::vector<std::int16_t> phrase,
                                    std::vector<std::int16_t> pattern, const std::string& reply) {
  gamefile::GameFile g = small_game();
  g.vocabulary = std::move(vocab);
  g.classes = {gamefile::Class{{std::move(phrase)}}};
  int text = add_string(g, reply);
  g.methods[0].code = instructions({{O::REFGLOBALVAR, 0}, {O::CREATE, 0}, {O::ASSIGN}});
  gamefile::Method command;
  command.arguments = {{OBJECT, -1}};
  command.patterns = {std::move(pattern)};
  command.code = instructions({{O::INT, text}, {O::PRINTSTR}, {O::EXIT}});
  g.methods.push_back(command);
  return g;
}

// Plays the game to its end and declines another; what the console printed.
std::string play_through(const gamefile::GameFile& description, const char* typed) {
  Loaded loaded(description);
  std::string input = typed;
  std::FILE* in = fmemopen(input.data(), input.size(), "r");
  loaded.game.console.set_input(in);
  umi::play_game(loaded.game);
  loaded.game.console.set_input(nullptr);
  std::fclose(in);
  return loaded.out.text;
}

TEST(Game, TwoGamesInOneProcessEachFindTheirOwnClasses) {
  // The second game's phrase "pear" is its word 1, which no phrase of the first game holds.
  in_child([] {
    EXPECT_EQ(play_through(one_command_game({"apple", "eat"}, {0}, {1, -1}, "You eat the apple.\n"), "eat apple\nn\n"),
              ">You eat the apple.\nWould you like to play again? (Y/N)");
    EXPECT_EQ(play_through(one_command_game({"look", "pear", "take"}, {1}, {2, -1}, "You take the pear.\n"),
                           "take pear\nn\n"),
              ">You take the pear.\nWould you like to play again? (Y/N)");
  });
}

// A counter: "add" creates an object and adds 1 to global 1, "roll" draws a number below 100
// into global 2, "save" saves the position, "show" prints the count of objects and the two
// globals. Objects have one INT property, set to the count when they are made.
gamefile::GameFile counter_game() {
  gamefile::GameFile g = small_game();
  g.globals = {OBJECT, INT, INT};
  g.vocabulary = {"add", "roll", "save", "show"};
  int space = add_string(g, " ");
  int line_end = add_string(g, "\n");
  g.methods[0].code = instructions({{O::REFGLOBALVAR, 0}, {O::CREATE, 0}, {O::ASSIGN}});
  add_command(g, 0, {{O::REFGLOBALVAR, 1}, {O::REFGLOBALVAR, 1}, {O::DEREF}, {O::INT, 1}, {O::ADD}, {O::ASSIGN},
                     {O::CREATE, 0}, {O::REFPROPERTY, 0}, {O::REFGLOBALVAR, 1}, {O::DEREF}, {O::ASSIGN}});
  add_command(g, 1, {{O::REFGLOBALVAR, 2}, {O::INT, 100}, {O::RANDOM}, {O::ASSIGN}});
  add_command(g, 2, {{O::SAVE}});
  add_command(g, 3, {{O::INT, 1}, {O::OBJECT}, {O::NEXT}, {O::REFPROPERTY, 0}, {O::DEREF}, {O::PRINTINT}, {O::INT, space},
                     {O::PRINTSTR}, {O::REFGLOBALVAR, 1}, {O::DEREF}, {O::PRINTINT}, {O::INT, space}, {O::PRINTSTR},
                     {O::REFGLOBALVAR, 2}, {O::DEREF}, {O::PRINTINT}, {O::INT, line_end}, {O::PRINTSTR}});
  return g;
}

// Plays the given number of commands on the game, reading them (and any answers they ask for)
// from the typed text.
void play(Game& game, std::string typed, int commands) {
  std::FILE* in = fmemopen(typed.data(), typed.size(), "r");
  game.console.set_input(in);
  for (int i = 0; i < commands; ++i) umi::match_command(game);
  game.console.set_input(nullptr);
  std::fclose(in);
}

TEST(Game, ACopyPlaysOnWhileTheOriginalStaysAsItWas) {
  in_child([] {
    Loaded loaded(counter_game());
    Game& original = loaded.game;
    umi::start_game(original);
    original.random.state = 7;
    play(original, "add\nadd\nroll\n", 3);
    const std::string before = loaded.out.text;
    const std::vector<Cell> globals = original.globals;
    const std::uint32_t random_state = original.random.state;

    Game copy = original;
    Capture copy_out;
    capture_console(copy, copy_out);
    const std::string saved = temp_game_path();
    play(copy, "add\nroll\nadd\nsave\n" + saved + "\nshow\n", 5);
    std::remove(saved.c_str());
    EXPECT_EQ(copy.objects.count(), 5);
    EXPECT_EQ(copy.savename, saved);

    // Nothing of the copy's play reached the original: its tables, objects, generator, save
    // name and console output are as they were, and it plays on from where it stood.
    EXPECT_EQ(loaded.out.text, before);
    EXPECT_EQ(original.globals, globals);
    EXPECT_EQ(original.objects.count(), 3);
    EXPECT_EQ(original.random.state, random_state);
    EXPECT_EQ(original.savename, "umvir.game");
    EXPECT_EQ(original.program, copy.program);  // the loaded program is shared, not copied
    loaded.out.text.clear();
    play(original, "show\n", 1);
    EXPECT_EQ(loaded.out.text, ">1 2 " + std::to_string(umi::int_of(globals[2])) + "\n");

    // The copy's world went on from the original's: the object it added third holds 4.
    EXPECT_NE(copy_out.text.find(">1 4 "), std::string::npos) << copy_out.text;
  });
}

TEST(Game, ACopyKeepsHandlesApart) {
  // Objects destroyed and created in a copy leave the original's handles resolving as before.
  in_child([] {
    Loaded loaded(counter_game());
    Game& original = loaded.game;
    umi::start_game(original);
    Cell first = original.objects.create(0);
    Cell second = original.objects.create(0);
    Game copy = original;
    destroy_object(copy, first);
    Cell reused = copy.objects.create(0);
    EXPECT_FALSE(copy.objects.exists(first));
    EXPECT_TRUE(copy.objects.exists(reused));
    EXPECT_TRUE(original.objects.exists(first));
    EXPECT_TRUE(original.objects.exists(second));
    EXPECT_FALSE(original.objects.exists(reused));
    EXPECT_EQ(original.objects.nth(2), first);
    EXPECT_EQ(copy.objects.nth(2), second);
  });
}

}  // namespace
