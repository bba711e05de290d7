// The guide's examples as golden cases, so that no page of docs/ can drift from the kit.
//
// A page is Markdown. Its fenced blocks (opened by a line that starts with ``` and closed by a
// line that is ``` alone) are checked when the opening line names one of these kinds:
//
//   ```umvir NAME     source text laid into the file NAME.s (NAME with a dot in it, such as
//                     parts/rooms.s, is the file's whole name); blocks naming the same file
//                     join in the order they stand
//   ```umvir NAME PATH  the same, and the file as laid at the next check must be the
//                     repository's file PATH byte for byte: a page that shows an example
//                     file in pieces cannot drift from it
//   ```umvir          a complete game on its own, which must compile without a message
//   ```umc NAME       the exact output of `umc NAME`, run on the files laid so far; the status
//                     must be 0 when the output is the banner alone, else 1
//   ```play NAME      a game of NAME.s (which must compile without a message) played as a
//                     person sees it at a terminal: a line that starts with a prompt of the
//                     interpreter (">" for a command, "File name? [...]", "Are you sure?
//                     (Y/N)", "Would you like to play again? (Y/N)") carries after the prompt
//                     what the player typed. The player's lines are the game's input; the
//                     output must be the block without them (a typed line and its line end
//                     are what the terminal echoed). A prompt with nothing after it on the
//                     block's last line is the end of the input.
//
// Every block of another kind (```text, a bare ```) is prose. Each game whose last block is
// not followed by a umc or play block of its own is still compiled at the end of the page, so
// that no example goes unchecked. A checked kind on an indented fence is an error, since the
// reader of the page would not know whether it is checked.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/golden/case_file.h"

// The cases of one page, named by the kind, game and line of the block they check
// ("play_garden_L120"); on a malformed page returns false and sets error.
bool cases_of_page(const std::string& path, const std::string& text, std::vector<std::pair<std::string, CaseFile>>& out,
                   std::string& error);

// What the player typed and what the game must print, for the body of a play block.
struct Transcript {
  std::string input;
  std::string output;
};
Transcript split_transcript(const std::string& shown);
