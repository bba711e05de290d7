// Meta-commands: at the command prompt, a line whose first non-blank character is `/` is for
// the interpreter, never the game (no vocabulary word starts with `/`, so no game can lose a
// command to them). A meta-command is no move: it does not reach the command reader or the
// game, and the prompt comes again after it. The file-name and yes/no questions take their
// answers as typed, so only the command prompt looks for them.
#pragma once

#include <string_view>

namespace umi {

struct Game;

// Whether the line is a meta-command: its first character other than a space or tab is `/`.
bool is_meta_command(std::string_view line);

// Carries out the meta-command on the line: the word after `/` names it, and the rest of the
// line, without its surrounding blanks, is its argument. An unknown name is answered with the
// list that /help shows.
void run_meta_command(Game& game, std::string_view line);

}  // namespace umi
