#include "interpreter/objects.h"

#include <algorithm>

#include "support/checked.h"

namespace umi {

namespace {

// Handles name 16-bit slots, and slot 0 is the list head: slots 1 to 65534 can hold objects.
constexpr std::uint32_t max_slots = 65536;

// What the message of a creation that finds no handle left names as the size of the object:
// a record of 32 bytes (its links in creation order, handle, class and creation number) and its
// property cells, as the interpreter has always reported it.
constexpr std::size_t object_record_bytes = 32;

}  // namespace

ObjectStore::ObjectStore(int nprops) : nprops_(static_cast<std::size_t>(nprops)) {
  slots_.push_back(Slot{no_object, 0, 0, 0, 0});
  nslots_ = 1;
  serials_.push_back(0);
  cells_.resize(nprops_);
}

Cell ObjectStore::create(int cls) {
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
    std::fill_n(props(slot), nprops_, Cell{0});
  } else {
    if (nslots_ + 1 >= max_slots) {
      // Every handle is taken: no more objects can be told apart.
      fatal("ERROR - Can't allocate %zu bytes of memory", object_record_bytes + nprops_ * sizeof(Cell));
    }
    slot = nslots_++;
    slots_.push_back(Slot{no_object, 1, 0, 0, 0});
    serials_.push_back(0);
    cells_.resize(cells_.size() + nprops_);
  }
  Slot& s = slots_[slot];
  s.live_generation = s.generation;
  s.cls = static_cast<std::int16_t>(cls);
  serials_[slot] = ++created_;
  // Linked in at the newest end, before the head.
  s.next = 0;
  s.prev = slots_[0].prev;
  slots_[s.prev].next = slot;
  slots_[0].prev = slot;
  ++live_;
  return handle_of(slot);
}

void ObjectStore::release(std::uint32_t slot) {
  Slot& s = slots_[slot];
  s.live_generation = no_object;
  if (++s.generation != 0) free_.push_back(static_cast<std::uint16_t>(slot));
}

void ObjectStore::unlink(std::uint32_t slot) {
  Slot& s = slots_[slot];
  slots_[s.prev].next = s.next;
  slots_[s.next].prev = s.prev;
  --live_;
}

Cell ObjectStore::destroy(Cell value, const std::vector<std::int16_t>& proptypes) {
  std::uint32_t slot = slot_of(value);
  if (slot == 0) fatal("ERROR - Nonexistent object");
  Cell handle = handle_of(slot);
  release(slot);
  unlink(slot);
  for (std::uint32_t n = first(); n != 0; n = next(n)) {
    Cell* cells = props(n);
    for (std::size_t p = 0; p < nprops_; ++p)
      if (proptypes[p] == OBJECT && cells[p] == handle) cells[p] = 0;
  }
  return handle;
}

void ObjectStore::free_all() {
  for (std::uint32_t n = first(); n != 0; n = next(n)) release(n);
  slots_[0].next = slots_[0].prev = 0;
  live_ = 0;
  ++replaced_;
}

std::uint32_t ObjectStore::room_after_free() const {
  auto reusable = static_cast<std::uint32_t>(free_.size());
  for (std::uint32_t n = first(); n != 0; n = next(n))
    if (slots_[n].generation != 0xFFFF) ++reusable;
  // create hands out new slots while one more would still be below max_slots.
  return reusable + (max_slots - 1 - nslots_);
}

Cell ObjectStore::nth(int n) const {
  if (n < 1) return 0;
  for (std::uint32_t slot = first(); slot != 0; slot = next(slot))
    if (--n == 0) return handle_of(slot);
  return 0;
}

Cell ObjectStore::next_object(Cell value) const {
  std::uint32_t slot = slot_of(value);
  if (slot == 0 || next(slot) == 0) return 0;
  return handle_of(next(slot));
}

}  // namespace umi
