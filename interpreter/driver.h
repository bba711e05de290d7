// The interpreter's driver: starting a game, the command loop and the play-again question.
#pragma once

namespace umi {

struct Game;

// Zeroes every global and runs the init method with a null receiver.
void start_game(Game& game);

// Plays the game: starts it, then has match_command read and carry out command after command
// until the game ends, then asks "Would you like to play again? (Y/N) ". A yes frees every
// object, clears the stack, the flag and the undo history and starts a new game; a no
// returns. A game whose init method ends it goes straight to the question.
void play_game(Game& game);

}  // namespace umi
