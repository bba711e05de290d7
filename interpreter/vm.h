// The virtual machine: runs one method of a game's program on a receiver with its arguments, on
// the game's evaluation stack, and hands back the method's result.
//
// Calls made by the code itself do not recurse in C++: their callers are kept in the game's
// table of frames, so no game, however deeply it recurses, can exhaust the program's own stack.
// Every nested activation holds at least its receiver on the evaluation stack, so at most 1024
// can be active at once; the 1025th call meets "ERROR - Stack overflow".
#pragma once

#include "interpreter/program.h"

namespace umi {

struct Game;

#ifdef UMVIR_STEP_BUDGET
// The fuzzing build only: a run that has spent the game's steps_left (one for each method entry
// and each backward jump taken) ends the program through end_program with this status.
inline constexpr int STEP_BUDGET_SPENT = 86;
#endif

// Runs method k on the receiver with the argument cells at args (null for a method without
// arguments) and returns the method's result. A null receiver runs nothing except for the init
// method, and yields scratch. After the return, the game's gameover tells whether EXIT or a
// confirmed QUIT ended the game (the result is then scratch); the evaluation stack is then
// left as the abandoned activations left it.
Cell run_method(Game& game, Cell receiver, int k, Cell* args);

}  // namespace umi
