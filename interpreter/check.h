// `umi --check FILE GAME`: plays the walkthrough test FILE (check_file.h) on GAME and reports.
//
// The test file is read first, then the game is loaded and played from the seed of the options
// (1 unless --seed was given) on a console that neither wraps nor pauses, so that each line is
// checked as the game printed it. The typed lines reach the game through an input stream of
// their own, read as standard input is read, so the game takes them exactly as it would take
// them from a pipe. Whenever the game waits for a line, the checks that stand before the next
// typed line are made on what it printed since the last one (before the first: the opening
// text), and that line is typed. When no typed line is left, the checks after the last one are
// made and the input ends, which ends the test. The game's own output is not shown; with
// --transcript it goes to the transcript file with the typed lines, as in play (--width,
// --height and --echo change nothing).
//
// The report goes to standard output: a line for each failed check, "FILE:LINE: " and the
// failure as check_file.h describes it, then "N passed, M failed". A test that cannot run to
// its end says why on a line of its own before the count:
//
//   FILE: cannot read the test file: REASON
//   FILE: the game cannot be played: MESSAGE
//   FILE: cannot open the transcript file NAME
//   FILE:LINE: the game stopped with a run-time error: MESSAGE
//
// where MESSAGE is the line that umi also prints on standard error, and LINE is the last typed
// line (1 when the error came before the first). A game that ends (no to the play-again
// question) while typed lines are left fails the first of them:
//
//   FILE:LINE: the game ended before this line was typed
//
// and the checks after it are not made. The status is 0 when every check passed, 1 when one
// failed, 2 when the test could not run to its end.
#pragma once

#include "interpreter/options.h"

namespace umi {

// Runs the test of options.check on options.game and returns the status; a test that cannot
// run to its end, and one whose input ends while the game is still waiting for a line, end
// the program with the status themselves.
int run_check(const PlayOptions& options);

}  // namespace umi
