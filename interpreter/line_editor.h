// Line editing at a terminal. When standard input and standard output are both terminals, the
// console reads its lines through a line editor: the cursor moves with the left and right
// arrows, home and end (and Ctrl-A, Ctrl-E), delete removes the character under the cursor,
// Ctrl-K kills to the end of the line, and the up and down arrows step through a history of the
// commands typed at the command prompt. The editing library (libedit) is linked into umi but
// does nothing until the first line is read: a run whose input is not a terminal reads exactly
// as without it, and a build made where the library is missing reads every line plainly.
//
// The prompt (what the game printed on the line where the typing starts) is shown by the
// editor, which so knows where the typed line starts on the screen and can redraw it.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace umi {

class LineEditor {
 public:
  virtual ~LineEditor() = default;

  // Shows the prompt (the start of a screen line, with no line end in it) on standard output and
  // reads one line after it with editing. Returns the line without its line end, valid
  // until the next read; none at the end of input (Ctrl-D at an empty line, or the terminal
  // gone).
  virtual std::optional<std::string_view> read(std::string_view prompt) = 0;

  // Adds the line read last to the history (once; a blank line, or one the same as the
  // newest in the history, is not added).
  virtual void remember_last() = 0;
};

// The editor for a console on standard input and standard output: null when either is not a
// terminal or when umi is built without the editing library.
std::shared_ptr<LineEditor> terminal_line_editor();

}  // namespace umi
