// The interpreter's driver: starting a game, the command loop, the play-again question, and
// the yes/no question that the QUIT instruction also asks.
#pragma once

namespace umi {

// Prints the question through the console and reads a line until it begins with y or Y (1)
// or n or N (0); any other line asks again. End of input ends the program with status 0.
int ask_yes_no(const char* question);

// Zeroes every global and runs the init method with a null receiver.
void start_game();

// Plays the loaded game: starts it, then hands command after command to match (which reads and
// carries out exactly one command) until the game ends, then asks "Would you like to play
// again? (Y/N) ". A yes frees every object, clears the stack and the flag and starts a new
// game; a no returns. A game whose init method ends it goes straight to the question.
void play_game(void (*match)());

}  // namespace umi
