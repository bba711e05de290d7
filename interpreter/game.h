// A game in play: the loaded program, shared and never changed, and everything that playing it
// changes: the globals, the objects, scratch, the evaluation stack, the end-of-game flag, the
// random generator, the console, the command reader's and the matcher's buffers, the name
// offered for saving and the states that /undo can go back to. Every routine of the
// interpreter works on the game it is handed, so that several games can live in one process.
//
// The runtime state is plain data, so a copy of a game is a snapshot that plays on by itself.
// A copy is taken while no method runs: a running method keeps addresses of the stack's cells
// (its callers' frames, the variable references on the stack) that a copy would still share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/console.h"
#include "interpreter/history.h"
#include "interpreter/objects.h"
#include "interpreter/program.h"
#include "interpreter/reader.h"
#include "support/random.h"

namespace umi {

inline constexpr int STACK_CELLS = 1024;
// Every nested activation holds at least its receiver on the stack, so this many frames are
// never all in use.
inline constexpr int MAX_FRAMES = 2 * STACK_CELLS;

// The caller's state kept while a called method runs. Whether the call was CALLFUNC (and so
// wants the result pushed) is told by the call instruction, just before pc.
struct Frame {
  const VmOp* pc;  // the caller's next instruction
  const Method* m;
  Cell* bp;
  Cell* args;
  Cell self;
  const void* const* table;  // the caller's dispatch table
};

// Room for MAX_FRAMES frames, left uninitialised: a frame is written by the call that uses it
// before anything reads it, and memory is touched only as calls nest deeper. A game is copied
// only while no method runs, so a copy gets room of its own with nothing copied into it.
class FrameTable {
 public:
  FrameTable() : frames_(new Frame[MAX_FRAMES]) {}
  FrameTable(const FrameTable&) : FrameTable() {}
  FrameTable& operator=(const FrameTable&) { return *this; }
  ~FrameTable() = default;

  Frame* data() { return frames_.get(); }

 private:
  std::unique_ptr<Frame[]> frames_;
};

struct Game {
  explicit Game(std::shared_ptr<const Program> loaded);

  const Program& code() const { return *program; }

  std::shared_ptr<const Program> program;
  std::vector<Cell> globals;
  // The indices of the OBJECT globals, which a destroy clears of the destroyed object.
  std::vector<std::uint32_t> object_globals;
  ObjectStore objects;
  Cell scratch = 0;  // the cell that stands for every property of null
  std::array<Cell, STACK_CELLS> stack{};
  int sp = 0;
  FrameTable frames;  // the running methods' callers (see vm.cpp)
  bool gameover = false;
  Random random;
  Console console;
  Command command;
  // The argument cells of a command being matched, and which of them its pattern named.
  std::vector<Cell> cmdargs;
  std::vector<char> bound;
  // The name offered by the file-name question: "umvir.game" at first, then the name of the
  // last file that a save created or a restore accepted. A new game keeps it.
  std::string savename = "umvir.game";
  // The states /undo and /redo go back and forth between (history.h); no part of them.
  History history;
#ifdef UMVIR_STEP_BUDGET
  // What the virtual machine may still spend in the fuzzing build (vm.h).
  std::int64_t steps_left = INT64_MAX;
#endif
};

// Sets every global to zero (INT 0, string 0, null).
void zero_globals(Game& game);

// Destroys the object: "ERROR - Nonexistent object" for null. OBJECT globals that held it become
// null; every other copy of its handle (in a property, a local, on the stack) stops resolving
// and behaves as null wherever it is read, compared or saved.
void destroy_object(Game& game, Cell o);

}  // namespace umi
