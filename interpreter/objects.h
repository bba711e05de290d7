// The live objects of a game: their classes, their property cells, their order of creation and
// the handles that name them. The store is plain data (tables linked by indices), so a copy of
// it is an independent store in the same state.
//
// Object handles are generation-checked: the low 16 bits name a slot of the slot table, the
// high 16 bits the slot's generation (never 0). Destroying an object, freeing all objects (a new
// game, a restore) bumps the generation of its slot, so every handle still kept in a property,
// a local, an argument, a receiver, a stack cell or scratch stops resolving and behaves as null;
// nothing has to find and clear those copies. A value of another type read as an OBJECT (only
// possible through scratch) has generation 0 and is null.
//
// Slot 0 is never an object's: it heads the list of live objects in creation order, which runs
// through the slots' next and prev indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interpreter/grown_table.h"
#include "interpreter/program.h"

namespace umi {

class ObjectStore {
 public:
  // A store for objects with nprops property cells each.
  explicit ObjectStore(int nprops);

  // The slot of the live object an OBJECT value names, or 0 (null, a stale handle, a value of
  // another type).
  std::uint32_t slot_of(Cell c) const {
    std::uint32_t slot = static_cast<std::uint16_t>(c);
    std::uint32_t generation = static_cast<std::uint32_t>(c) >> 16;
    return slot < nslots_ && live_[slot] == generation ? slot : 0;
  }
  bool exists(Cell c) const { return slot_of(c) != 0; }

  // Of a live object's slot: its class, handle, creation number and property cells.
  std::int16_t class_of(std::uint32_t slot) const { return slots_[slot].cls; }
  Cell handle_of(std::uint32_t slot) const { return static_cast<Cell>(slots_[slot].generation) << 16 | slot; }
  std::uint64_t serial_of(std::uint32_t slot) const { return serials_[slot]; }
  Cell* props(std::uint32_t slot) { return cells_.data() + slot * nprops_; }
  const Cell* props(std::uint32_t slot) const { return cells_.data() + slot * nprops_; }

  // Creation order: the oldest live object's slot, and the slot after a live one; 0 past the
  // last.
  std::uint32_t first() const { return slots_[0].next; }
  std::uint32_t next(std::uint32_t slot) const { return slots_[slot].next; }

  // Creates an object of the class with all properties zero, the newest in creation order;
  // returns its handle.
  Cell create(int cls);

  // Destroys the object: "ERROR - Nonexistent object" for null. Returns the handle it had.
  // Nothing that refers to it is touched: every copy of the handle, wherever it is kept, stops
  // resolving and behaves as null, and a later object in its slot has another generation.
  Cell destroy(Cell o);

  // Frees every object, oldest first; every old handle becomes null.
  void free_all();

  // How many objects could exist at once after free_all: the live objects' slots that would be
  // released for reuse, the free slots and the slots never used. A restore checks a saved
  // position against it before it frees anything.
  std::uint32_t room_after_free() const;

  // How many times every object has been freed at once (a new game, a restore): a walk of the
  // objects that sees this change knows the list it was walking is gone.
  std::uint32_t replaced() const { return replaced_; }

  // The n-th live object counting from 1, oldest first; null for n < 1 or beyond the last. The
  // walk starts from whichever is nearest of the oldest, the newest and the object found last,
  // so that asking for objects 1, 2, 3 ... in turn costs a step each.
  Cell nth(int n) const;

  // The object after o in creation order; null after the last and for null.
  Cell next_object(Cell o) const;

  // Number of live objects.
  std::uint16_t count() const { return static_cast<std::uint16_t>(nlive_); }

  // Slots in the table, slot 0 included: the size a map indexed by slot needs.
  std::size_t nslots() const { return nslots_; }

 private:
  struct Slot {
    std::uint16_t generation;  // of the live object, or the next one the slot hands out
    std::int16_t cls;
    std::uint16_t next, prev;  // creation order; slot 0 heads the list
  };
  // What live_ holds for a free slot: no 16-bit generation equals it.
  static constexpr std::uint32_t no_object = 0xFFFFFFFF;

  void release(std::uint32_t slot);
  void unlink(std::uint32_t slot);

  std::size_t nprops_;
  std::uint32_t nslots_ = 0;  // slots handed out so far, slot 0 included
  // The tables per slot. Each grows in place (grown_table.h) one slot at a time, so that the
  // memory they take is what the slots handed out so far need, and none is ever held twice.
  GrownTable<std::uint32_t> live_;     // the live object's generation or no_object: all slot_of reads
  GrownTable<Slot> slots_;
  GrownTable<std::uint64_t> serials_;  // the creation number of the slot's object
  GrownTable<Cell> cells_;             // nprops_ cells per slot
  // Free slots, taken from the back; a slot whose generation has run through all 65535 values
  // is retired instead, so that a handle never comes to name another object than its own.
  std::vector<std::uint16_t> free_;
  std::uint32_t nlive_ = 0;
  std::uint32_t replaced_ = 0;
  std::uint64_t created_ = 0;
  // The object nth found last: its place in creation order (0 for none) and its slot. A
  // destroy or a free_all forgets it; a create, which appends, leaves it right.
  mutable std::uint32_t found_place_ = 0;
  mutable std::uint32_t found_slot_ = 0;
};

}  // namespace umi
