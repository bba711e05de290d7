// Command matching and dispatch: one typed command becomes one run of one method.
//
// Every verb pattern of every command method is tried in table order against the typed
// entries; the first that uses up all entries wins. A plain pattern word must be typed as it
// is; an INT slot takes one typed number; an OBJECT slot takes the shortest run of words that
// is a whole phrase of some class. Then each object argument's selector picks, among the live
// objects of that class and oldest first, the one that is meant, and the method runs with the
// player (or the addressee named before a comma, chosen by select_addressee) as receiver.
// Arguments that the matched pattern does not name are INT 0 or null, and no selector runs for
// them.
#pragma once

#include "interpreter/program.h"

namespace umi {

struct Game;

// Fills the program's phrase index, which matching reads; the loader calls it once.
void index_phrases(Program& program);

// Reads commands until one matches a verb pattern, then dispatches it; the game's state just
// before the dispatch goes into the undo history (history.h).
void match_command(Game& game);

}  // namespace umi
