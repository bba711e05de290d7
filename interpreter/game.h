// A game in play: the loaded program, shared and never changed, and everything that playing it
// changes: the globals, the objects, scratch, the evaluation stack and the virtual machine's
// frames, the end-of-game flag, the random generator, the console, the command reader's and
// the matcher's buffers and the name offered for saving. Every routine of the interpreter works
// on the game it is handed, so that several games can live in one process.
//
// The runtime state is plain data, so a copy of a game is a snapshot that plays on by itself.
// A copy is taken while no method runs: a running method keeps addresses of the stack's cells
// (its frames, the variable references on the stack) that a copy would still share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/console.h"
#include "interpreter/objects.h"
#include "interpreter/program.h"
#include "interpreter/reader.h"
#include "support/random.h"

namespace umi {

inline constexpr int STACK_CELLS = 1024;
// Every nested activation holds at least its receiver on the stack, so this many frames are
// never all in use.
inline constexpr int MAX_FRAMES = 2 * STACK_CELLS;

// The caller's state kept while a called method runs.
struct Frame {
  const VmOp* pc;  // the caller's next instruction
  const Method* m;
  Cell* bp;
  Cell* args;
  Cell self;
  const void* const* table;  // the caller's dispatch table
  bool func;  // CALLFUNC: push the result on return
};

// The MAX_FRAMES entries of the frame table, left uninitialised: an entry is written by the call
// that uses it before anything reads it, and zeroing the whole table would cost a short run
// about a quarter of its start-up. A copy gets a table of its own, as uninitialised, since a
// game is copied only while no method runs and so no entry is in use.
class FrameTable {
 public:
  FrameTable() : frames_(new Frame[MAX_FRAMES]) {}
  FrameTable(const FrameTable&) : FrameTable() {}
  FrameTable& operator=(const FrameTable&) { return *this; }

  Frame& operator[](std::size_t i) { return frames_[i]; }
  const Frame& operator[](std::size_t i) const { return frames_[i]; }

 private:
  std::unique_ptr<Frame[]> frames_;
};

struct Game {
  explicit Game(std::shared_ptr<const Program> loaded);

  const Program& code() const { return *program; }

  std::shared_ptr<const Program> program;
  std::vector<Cell> globals;
  ObjectStore objects;
  Cell scratch = 0;  // the cell that stands for every property of null
  std::array<Cell, STACK_CELLS> stack{};
  int sp = 0;
  // The calls that the running methods made: the first nframes of MAX_FRAMES entries. Between
  // commands there are none.
  FrameTable frames;
  int nframes = 0;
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
};

// Sets every global to zero (INT 0, string 0, null).
void zero_globals(Game& game);

// Destroys the object: "ERROR - Nonexistent object" for null; OBJECT globals and properties of
// the remaining objects that held it become null.
void destroy_object(Game& game, Cell o);

}  // namespace umi
