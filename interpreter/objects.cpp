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

ObjectStore::ObjectStore(int nprops) : stride_(header_cells + static_cast<std::uint32_t>(nprops)) {
  nslots_ = 1;
  live_.grow_to(1);
  records_.grow_to(stride_);
  live_[0] = no_object;
  set_header(record(0), 0, 0, 0, 0);
}

Cell ObjectStore::create(int cls) {
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
    std::fill_n(props(slot), stride_ - header_cells, Cell{0});
  } else {
    if (nslots_ + 1 >= max_slots) {
      // Every handle is taken: no more objects can be told apart.
      fatal("ERROR - Can't allocate %zu bytes of memory", object_record_bytes + (stride_ - header_cells) * sizeof(Cell));
    }
    // New room reads as zero, so the record's properties are zero already.
    slot = nslots_++;
    live_.grow_to(nslots_);
    records_.grow_to(std::size_t{nslots_} * stride_);
    set_header(record(slot), 1, 0, 0, 0);
  }
  Cell* r = record(slot);
  std::uint16_t gen = generation(r);
  live_[slot] = gen;
  // Linked in at the newest end, before the head.
  std::uint32_t newest = prev(record(0));
  set_header(r, gen, static_cast<std::int16_t>(cls), 0, newest);
  r[1] = ++created_;
  set_next(newest, slot);
  set_prev(0, slot);
  ++live_count_;
  return handle_of(slot);
}

void ObjectStore::release(std::uint32_t slot) {
  Cell* r = record(slot);
  auto next_generation = static_cast<std::uint16_t>(generation(r) + 1);
  r[0] = (r[0] & ~Cell{0xFFFF}) | next_generation;
  live_[slot] = no_object;
  if (next_generation != 0) free_.push_back(static_cast<std::uint16_t>(slot));
}

void ObjectStore::unlink(std::uint32_t slot) {
  const Cell* r = record(slot);
  std::uint32_t after = next(slot);
  std::uint32_t before = prev(r);
  set_next(before, after);
  set_prev(after, before);
  --live_count_;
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
  set_header(record(0), 0, 0, 0, 0);
  live_count_ = 0;
  found_place_ = 0;
  ++replaced_;
}

std::uint32_t ObjectStore::room_after_free() const {
  auto reusable = static_cast<std::uint32_t>(free_.size());
  for (std::uint32_t n = first(); n != 0; n = next(n))
    if (generation(record(n)) != 0xFFFF) ++reusable;
  // create hands out new slots while one more would still be below max_slots.
  return reusable + (max_slots - 1 - nslots_);
}

Cell ObjectStore::nth(int n) const {
  if (n < 1 || static_cast<std::uint32_t>(n) > live_count_) return 0;
  auto place = static_cast<std::uint32_t>(n);
  // Start at the oldest, the newest or the one found last, whichever is fewest steps away.
  std::uint32_t at = 1, slot = first();
  if (live_count_ - place < place - at) at = live_count_, slot = prev(record(0));
  if (found_place_ != 0) {
    std::uint32_t from_found = found_place_ > place ? found_place_ - place : place - found_place_;
    std::uint32_t from_start = at > place ? at - place : place - at;
    if (from_found < from_start) at = found_place_, slot = found_slot_;
  }
  for (; at < place; ++at) slot = next(slot);
  for (; at > place; --at) slot = prev(record(slot));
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
