// Taking back commands: /undo and /redo.
//
// Before each command that reaches the game (one that a verb pattern matched, so that game code
// runs for it: its selectors and its method), the history keeps a snapshot of everything of the
// game that a command can change and a later command can observe: the globals, the whole object
// store (objects, their classes and properties, handles, generations, free slots, creation
// numbers), scratch and the random generator. Between commands no method runs, the evaluation
// stack is empty and the game has not ended, so nothing else of a game carries from one command
// to the next. Not kept: the save name, the console with its hooks and any transcript, the
// reader's and the matcher's buffers (each command fills them anew) and the history itself.
//
// /undo puts the game back in the state of the newest snapshot and keeps the state it leaves
// for /redo; /redo does the reverse. A new command that reaches the game drops what /redo could
// bring back. A restore (which replaces every object) and a new game clear the history: there
// is nothing to go back to from them. A line the reader refuses or that no pattern matches
// never reaches the game and changes nothing, so it is no step of the history.
//
// Cost: a snapshot is a copy of the state, taken once per command and never while the machine
// runs. At most `levels` snapshots are kept, and at most `budget_bytes` of them together (a
// world too large for that many keeps fewer levels, and always at least the newest); the
// oldest is dropped first. One more, the last dropped, is kept aside for its memory.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "interpreter/objects.h"
#include "interpreter/program.h"
#include "support/random.h"

namespace umi {

struct Game;

// A game's state between two commands, as the history keeps it.
struct Snapshot {
  explicit Snapshot(const Game& game);

  // Takes the game's state into this snapshot, reusing the memory it holds where it can.
  void retake(const Game& game);

  std::vector<Cell> globals;
  ObjectStore objects;
  Cell scratch;
  Random random;
  std::size_t bytes;  // the memory the copy holds, roughly: what the budget counts
};

class History {
 public:
  static constexpr std::size_t levels = 100;
  static constexpr std::size_t budget_bytes = std::size_t{64} << 20;

  // Before a command reaches the game: keeps a snapshot of it and forgets what /redo held.
  void record(const Game& game);

  // After that command: a restore during it replaced the world, and the history is cleared.
  void settle(const Game& game);

  // Forgets every snapshot (a new game).
  void clear();

  // Takes the game back to the newest snapshot (false, and nothing changes, with none) and
  // keeps the state it had for redo.
  bool undo(Game& game);

  // Brings back the state the last undo left (false, and nothing changes, with none).
  bool redo(Game& game);

  std::size_t undo_levels() const { return undo_.size(); }
  std::size_t redo_levels() const { return redo_.size(); }

 private:
  // Drops the oldest snapshots until the levels and the budget are kept.
  void trim();
  // Keeps a snapshot that is no longer wanted as the spare, in place of the one before.
  void set_aside(Snapshot&& dropped);
  // undo and redo: from the one list to the other.
  template <class From, class To>
  bool step(Game& game, From& from, To& to);

  std::deque<Snapshot> undo_;  // oldest first
  std::vector<Snapshot> redo_;  // the state after the newest undo last
  std::size_t bytes_ = 0;      // of both lists together
  // The last snapshot dropped (by a new command, the levels, the budget or a clear): the next
  // one is copied into its memory, so that a long game, or one that restores again and again,
  // copies into memory it has used before instead of taking fresh memory for each command.
  std::optional<Snapshot> spare_;
};

// The meta-commands /undo and /redo: they say what they did, or that there is nothing to take
// back or bring back. Neither takes an argument.
void undo_command(Game& game, std::string_view argument);
void redo_command(Game& game, std::string_view argument);

}  // namespace umi
