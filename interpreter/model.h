// The interpreter's runtime model: the tables of the loaded game, the live objects, the global
// variables, the evaluation stack and the few flags and cells shared by the virtual machine,
// the driver, command matching and save/restore. There is one instance of each for the run.
//
// Value cells. Every global, property, local, argument and stack slot is a Cell. An INT or STR
// value sits in the low 16 bits with the rest zero; an OBJECT value is a 32-bit handle; a zeroed
// cell is INT 0, string 0 and null at once. On the evaluation stack a cell may instead hold a
// variable reference (see vm.cpp), which is why a cell is 64 bits wide in memory; save files
// store only the low 32 bits.
//
// Object handles are generation-checked: the low 16 bits name a slot of the slot table, the
// high 16 bits the slot's generation (never 0). Destroying an object, freeing all objects (a new
// game, a restore) bumps the generation of its slot, so every handle still kept in a local, an
// argument, a receiver, a stack cell or scratch stops resolving and behaves as null. A value of
// another type read as an OBJECT (only possible through scratch) has generation 0 and is null.
#pragma once

#include <cstdint>

#include "support/ring.h"

namespace umi {

using Cell = std::uint64_t;

inline constexpr int STACK_CELLS = 1024;

// Type codes as stored in the game file.
inline constexpr std::int16_t VOID = 0, INT = 1, STR = 2, OBJECT = 3;

inline std::int16_t int_of(Cell c) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(c)); }
inline Cell make_int(int value) { return static_cast<std::uint16_t>(value); }

struct Phrase {
  std::int16_t nwords;
  std::int16_t* words;  // null when nwords is 0
};

struct Class {
  std::int16_t nphrases;
  Phrase* phrases;  // null when nphrases is 0
};

// One instruction of the virtual machine's internal code, translated from the game file's code
// at load time (see verify.h and vmcode.h): jumps hold absolute indices into the internal
// code, common runs of instructions are fused, and a final END stands for falling off the end
// of the method.
struct VmOp {
  std::uint8_t code;
  // How far the stack rises inside a fused instruction above its depth on entry: a fused run
  // must report a stack overflow when any of its original instructions would have.
  std::uint8_t peak;
  std::int16_t a;
  std::int32_t b;
  std::int32_t c;
};

struct Method {
  std::int16_t type;
  std::int16_t nargs;
  std::int16_t* argtypes;   // null when nargs is 0
  std::int16_t* selectors;  // null when nargs is 0
  std::int16_t nvars;
  std::int16_t* vartypes;   // null when nvars is 0
  std::int16_t nverbs;
  Phrase* verbs;            // null when nverbs is 0
  std::int16_t message;
  std::int16_t ncode;
  std::int16_t* code;       // 2 words per instruction as in the file; null when ncode is 0
  // Filled at load time by the checks:
  VmOp* ops;                // the internal code, always ending with END
  std::int32_t maxdepth;    // the largest stack depth above bp before any reachable instruction
};

struct Object {
  ring_node link;  // next/prev in objects, in creation order
  std::uint32_t handle;
  std::int16_t cls;
  std::uint64_t serial;  // creation number, rising through the run: objects' order in the list
};

// The property cells follow the record.
inline Cell* object_props(Object* o) { return reinterpret_cast<Cell*>(o + 1); }

// Tables from the game file.
extern char** strings;
extern std::int16_t nstrings;
extern Cell* globals;
extern std::int16_t nglobals;
extern std::int16_t* globaltypes;
extern std::int16_t nprops;
extern std::int16_t* proptypes;
extern char** vocab;
extern std::int16_t nvocab;
extern Class* classes;
extern std::int16_t nclasses;
extern Method* methods;
extern std::int16_t nmethods;
extern std::int16_t initmethod;
extern std::int16_t selectmethod;

// The game in play.
extern ring_node objects;
extern Cell stack[STACK_CELLS];
extern int sp;
extern bool gameover;
extern Cell scratch;

// The slot table behind object handles.
struct ObjectSlot {
  Object* object;            // null while the slot is free
  std::uint16_t generation;  // the generation of the handle that names the live object
};
extern ObjectSlot* object_slots;
extern std::uint32_t nobject_slots;

// The live object an OBJECT value names, or null (null, a stale handle, a value of another type).
inline Object* object_of(Cell c) {
  std::uint32_t slot = static_cast<std::uint16_t>(c);
  std::uint32_t generation = static_cast<std::uint32_t>(c) >> 16;
  if (slot >= nobject_slots) return nullptr;
  const ObjectSlot& s = object_slots[slot];
  return s.generation == generation ? s.object : nullptr;
}

// Creates an object of the class with all properties zero, appended at the newest end of
// objects; returns its handle.
Cell create_object(int cls);

// Destroys the object: "ERROR - Nonexistent object" for null; OBJECT globals and properties of
// the remaining objects that held it become null.
void destroy_object(Cell o);

// Frees every object, oldest first, and leaves objects empty; every old handle becomes null.
void free_all_objects();

// How many objects could exist at once after free_all_objects: the live objects' slots that
// would be released for reuse, the free slots and the slots never used. A restore checks a
// saved position against it before it frees anything.
std::uint32_t object_room_after_free();

// How many times every object has been freed at once (a new game, a restore): a walk of the
// objects that sees this change knows the list it was walking is gone.
extern std::uint32_t objects_replaced;

// The n-th live object counting from 1, oldest first; null for n < 1 or beyond the last.
Cell nth_object(int n);

// The object after o in creation order; null after the last and for null.
Cell next_object(Cell o);

// The 0-based place of o in creation order, -1 for null.
int object_position(Cell o);

// Number of live objects.
std::uint16_t count_objects();

// Sets every global to zero (INT 0, string 0, null).
void zero_globals();

// Frees every table of the loaded game and every object and returns the model to its state at
// program start (scratch and the random generator excepted). The program itself never needs
// this; it lets one process load several games one after another.
void unload_game();

}  // namespace umi
