/*
 * Plays games in a row on one Game, resetting it in place between them.
 */
#include "interpreter/driver.h"

#include "interpreter/game.h"
#include "interpreter/match.h"
#include "interpreter/vm.h"
#include "support/checked.h"

namespace umi {

void start_game(Game& game) {
  zero_globals(game);
  run_method(game, 0, game.code().initmethod, nullptr);
}

void play_game(Game& game) {
  start_game(game);
  for (;;) {
    while (!game.gameover) {
      // The stack must be empty between commands, or leftover cells would pile up.
      if (game.sp != 0) report_assertion("sp == 0", "umi", __LINE__);
      match_command(game);
    }
    if (!game.console.ask_yes_no("Would you like to play again? (Y/N) ")) return;
    game.history.clear();
    // Globals keep their old handles until start_game zeroes them.
    game.objects.free_all();
    game.sp = 0;
    game.gameover = false;
    start_game(game);
  }
}

}  // namespace umi
