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
  nslots_ = 1;
  live_.grow_to(1);
  slots_.grow_to(1);
  serials_.grow_to(1);
  cells_.grow_to(nprops_);
  live_[0] = no_object;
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
    // New room reads as zero, so the object's properties are zero already.
    slot = nslots_++;
    live_.grow_to(nslots_);
    slots_.grow_to(nslots_);
    serials_.grow_to(nslots_);
    cells_.grow_to(nslots_ * nprops_);
    slots_[slot].generation = 1;
  }
  Slot& s = slots_[slot];
  live_[slot] = s.generation;
  s.cls = static_cast<std::int16_t>(cls);
  serials_[slot] = ++created_;
  // Linked in at the newest end, before the head.
  s.next = 0;
  s.prev = slots_[0].prev;
  slots_[s.prev].next = static_cast<std::uint16_t>(slot);
  slots_[0].prev = static_cast<std::uint16_t>(slot);
  ++nlive_;
  return handle_of(slot);
}

void ObjectStore::release(std::uint32_t slot) {
  live_[slot] = no_object;
  if (++slots_[slot].generation != 0) free_.push_back(static_cast<std::uint16_t>(slot));
}

void ObjectStore::unlink(std::uint32_t slot) {
  Slot& s = slots_[slot];
  slots_[s.prev].next = s.next;
  slots_[s.next].prev = s.prev;
  --nlive_;
  found_place_ = 0;
}

Cell ObjectStore::destroy(Cell value) {
  std::uint32_t slot = slot_of(value);
  if (slot == 0) fatal("ERROR - Nonexistent object");
  Cell handle = handle_of(slot);
  release(slot);
  unlink(slot);
  return handle;
}

void ObjectStore::free_all() {
  for (std::uint32_t n = first(); n != 0; n = next(n)) release(n);
  slots_[0].next = slots_[0].prev = 0;
  nlive_ = 0;
  found_place_ = 0;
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
  if (n < 1 || static_cast<std::uint32_t>(n) > nlive_) return 0;
  auto place = static_cast<std::uint32_t>(n);
  // Start at the oldest, the newest or the one found last, whichever is fewest steps away.
  std::uint32_t at = 1, slot = first();
  if (nlive_ - place < place - at) at = nlive_, slot = slots_[0].prev;
  if (found_place_ != 0) {
    std::uint32_t from_found = found_place_ > place ? found_place_ - place : place - found_place_;
    std::uint32_t from_start = at > place ? at - place : place - at;
    if (from_found < from_start) at = found_place_, slot = found_slot_;
  }
  for (; at < place; ++at) slot = next(slot);
  for (; at > place; --at) slot = slots_[slot].prev;
  found_place_ = place;
  found_slot_ = slot;
  return handle_of(slot);
}

Cell ObjectStore::next_object(Cell value) const {
  std::uint32_t slot = slot_of(value);
  if (slot == 0 || next(slot) == 0) return 0;
  return handle_of(next(slot));
}

}  // namespace umi
