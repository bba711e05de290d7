// Command matching: reads one command from the player and carries it out.
#pragma once

namespace umi {

// Reads and carries out exactly one command.
//
// Not built yet: matching typed words against verb patterns arrives separately. Until then
// this prints the prompt "> ", reads one line (end of input ends the program with status 0)
// and does nothing with it.
void match_command();

}  // namespace umi
