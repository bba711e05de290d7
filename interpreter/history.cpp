#include "interpreter/history.h"

#include <optional>
#include <utility>

#include "interpreter/console.h"
#include "interpreter/game.h"

namespace umi {

namespace {

// What a state of this size holds in memory: the globals and, per slot of the object store,
// its property cells and its bookkeeping (generation, slot record, creation number).
std::size_t state_bytes(const Game& game, const std::vector<Cell>& globals, const ObjectStore& objects) {
  constexpr std::size_t per_slot = sizeof(std::uint32_t) + 4 * sizeof(std::uint16_t) + sizeof(std::uint64_t);
  const auto nprops = static_cast<std::size_t>(game.code().nprops());
  return sizeof(Snapshot) + globals.size() * sizeof(Cell) + objects.nslots() * (per_slot + nprops * sizeof(Cell));
}

// Puts the snapshot's state into the game and the game's into the snapshot: nothing is copied.
void exchange(Game& game, Snapshot& snapshot) {
  std::swap(game.globals, snapshot.globals);
  std::swap(game.objects, snapshot.objects);
  std::swap(game.scratch, snapshot.scratch);
  std::swap(game.random, snapshot.random);
  snapshot.bytes = state_bytes(game, snapshot.globals, snapshot.objects);
}

}  // namespace

Snapshot::Snapshot(const Game& game)
    : globals(game.globals),
      objects(game.objects),
      scratch(game.scratch),
      random(game.random),
      bytes(state_bytes(game, globals, objects)) {}

void Snapshot::retake(const Game& game) {
  globals = game.globals;
  objects = game.objects;
  scratch = game.scratch;
  random = game.random;
  bytes = state_bytes(game, globals, objects);
}

void History::record(const Game& game) {
  for (const Snapshot& s : redo_) bytes_ -= s.bytes;
  if (!redo_.empty()) set_aside(std::move(redo_.back()));
  redo_.clear();
  if (undo_.size() == levels) {
    bytes_ -= undo_.front().bytes;
    set_aside(std::move(undo_.front()));
    undo_.pop_front();
  }
  if (spare_) {
    spare_->retake(game);
    undo_.push_back(std::move(*spare_));
    spare_.reset();
  } else {
    undo_.emplace_back(game);
  }
  bytes_ += undo_.back().bytes;
  trim();
}

void History::settle(const Game& game) {
  if (!undo_.empty() && undo_.back().objects.replaced() != game.objects.replaced()) clear();
}

void History::clear() {
  if (!undo_.empty()) set_aside(std::move(undo_.back()));
  undo_.clear();
  redo_.clear();
  bytes_ = 0;
}

// The newest state of one list goes into the game, and the game's state onto the other list.
template <class From, class To>
bool History::step(Game& game, From& from, To& to) {
  if (from.empty()) return false;
  Snapshot& s = from.back();
  bytes_ -= s.bytes;
  exchange(game, s);
  bytes_ += s.bytes;
  to.push_back(std::move(s));
  from.pop_back();
  return true;
}

bool History::undo(Game& game) { return step(game, undo_, redo_); }

bool History::redo(Game& game) { return step(game, redo_, undo_); }

void History::trim() {
  while (undo_.size() > levels || (bytes_ > budget_bytes && undo_.size() > 1)) {
    bytes_ -= undo_.front().bytes;
    set_aside(std::move(undo_.front()));
    undo_.pop_front();
  }
}

void History::set_aside(Snapshot&& dropped) { spare_.emplace(std::move(dropped)); }

namespace {

// Refuses an argument, which neither command takes; true when there was none.
bool no_argument(Console& console, std::string_view name, std::string_view argument) {
  if (argument.empty()) return true;
  console.puts("/");
  console.puts(name);
  console.puts(" takes no argument.\n");
  return false;
}

}  // namespace

void undo_command(Game& game, std::string_view argument) {
  if (!no_argument(game.console, "undo", argument)) return;
  game.console.puts(game.history.undo(game) ? "One command undone.\n" : "There is nothing to undo.\n");
}

void redo_command(Game& game, std::string_view argument) {
  if (!no_argument(game.console, "redo", argument)) return;
  game.console.puts(game.history.redo(game) ? "One command redone.\n" : "There is nothing to redo.\n");
}

}  // namespace umi
