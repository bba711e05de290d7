/*
 * Holds the loaded game's tables and keeps its live objects in two structures at once. A ring in
 * creation order serves every walk, and a slot table turns a handle into the object's record.
 * Creation takes a slot and then links the record into the ring; destruction and freeing release
 * slots, which makes old handles stale. Object records have room for nprops property cells, so
 * nprops must be set before the first object is created and stay as it is while objects live.
 */
#include "interpreter/model.h"

#include <cstdlib>
#include <cstring>

#include "support/checked.h"

namespace umi {

char** strings;
std::int16_t nstrings;
Cell* globals;
std::int16_t nglobals;
std::int16_t* globaltypes;
std::int16_t nprops;
std::int16_t* proptypes;
char** vocab;
std::int16_t nvocab;
Class* classes;
std::int16_t nclasses;
Method* methods;
std::int16_t nmethods;
std::int16_t initmethod;
std::int16_t selectmethod = -1;

// An empty ring is the head linked to itself, so walks start at objects.next and end on coming
// back to the head.
ring_node objects = {&objects, &objects};
Cell stack[STACK_CELLS];
int sp;
bool gameover;
Cell scratch;

ObjectSlot* object_slots;
std::uint32_t nobject_slots;

namespace {

// Slot 0 is never used, so that handle 0 is null. Free slots are kept on a stack of indices; a
// slot whose generation has run through all 65535 values is retired instead of reused, so that
// a handle never comes to name a different object than the one it was made for.
constexpr std::uint32_t max_slots = 65536;
std::uint16_t* free_slots;
std::uint32_t nfree_slots;
// Entries allocated in object_slots and in free_slots alike.
std::uint32_t slot_capacity;

// Doubles both arrays together: 64, 128 and so on up to 65536. As a slot is on the free stack at
// most once, equal sizes let release_slot push without a bounds check.
void grow_slots() {
  std::uint32_t capacity = slot_capacity == 0 ? 64 : slot_capacity * 2;
  if (capacity > max_slots) capacity = max_slots;
  auto* slots = static_cast<ObjectSlot*>(checked_alloc(capacity * sizeof(ObjectSlot)));
  auto* frees = static_cast<std::uint16_t*>(checked_alloc(capacity * sizeof(std::uint16_t)));
  if (nobject_slots > 0) std::memcpy(slots, object_slots, nobject_slots * sizeof(ObjectSlot));
  if (nfree_slots > 0) std::memcpy(frees, free_slots, nfree_slots * sizeof(std::uint16_t));
  std::free(object_slots);
  std::free(free_slots);
  object_slots = slots;
  free_slots = frees;
  slot_capacity = capacity;
}

// Takes a slot for a new object and returns its handle.
std::uint32_t take_slot(Object* o, std::size_t record_size) {
  std::uint32_t slot;
  if (nfree_slots > 0) {
    slot = free_slots[--nfree_slots];
  } else {
    // The test also holds for the empty table (0 + 1 >= 0), so there is room before slot 0 is
    // written. At full capacity the last slot handed out is 65534.
    if (nobject_slots + 1 >= slot_capacity) {
      if (slot_capacity == max_slots) {
        // Every handle is taken: no more objects can be told apart.
        std::free(o);
        fatal("ERROR - Can't allocate %zu bytes of memory", record_size);
      }
      grow_slots();
    }
    if (nobject_slots == 0) object_slots[nobject_slots++] = ObjectSlot{nullptr, 0};  // slot 0 stays unused
    slot = nobject_slots++;
    // Starting at 1 keeps the high half of a handle nonzero: the first object gets 1 << 16 | 1,
    // which is 65537.
    object_slots[slot].generation = 1;
  }
  object_slots[slot].object = o;
  return static_cast<std::uint32_t>(object_slots[slot].generation) << 16 | slot;
}

void release_slot(std::uint32_t handle) {
  std::uint32_t slot = handle & 0xFFFF;
  ObjectSlot& s = object_slots[slot];
  s.object = nullptr;
  // Generation 65535 wraps to 0 here, and the slot is then left off the free stack for good.
  if (++s.generation != 0) free_slots[nfree_slots++] = static_cast<std::uint16_t>(slot);
}

}  // namespace

std::uint32_t objects_replaced = 0;

namespace {
// Neither free_all_objects nor unload_game resets this, so serial numbers go on rising from one
// game to the next.
std::uint64_t objects_created = 0;
}

Cell create_object(int cls) {
  std::size_t size = sizeof(Object) + static_cast<std::size_t>(nprops) * sizeof(Cell);
  auto* o = static_cast<Object*>(checked_alloc(size));
  o->cls = static_cast<std::int16_t>(cls);
  o->serial = ++objects_created;
  if (nprops > 0) std::memset(object_props(o), 0, static_cast<std::size_t>(nprops) * sizeof(Cell));
  o->handle = take_slot(o, size);
  ring_insert_before(&o->link, &objects);
  return o->handle;
}

// The slot is released first, so copies of the handle outside globals and properties go stale
// without a search. The handle is saved beforehand because the sweeps below compare against it
// after the record has left the ring.
void destroy_object(Cell value) {
  Object* o = object_of(value);
  if (o == nullptr) fatal("ERROR - Nonexistent object");
  Cell handle = o->handle;
  release_slot(o->handle);
  ring_remove(&o->link);
  for (ring_node* n = objects.next; n != &objects; n = n->next) {
    Cell* props = object_props(reinterpret_cast<Object*>(n));
    for (int p = 0; p < nprops; ++p)
      if (proptypes[p] == OBJECT && props[p] == handle) props[p] = 0;
  }
  for (int g = 0; g < nglobals; ++g)
    if (globaltypes[g] == OBJECT && globals[g] == handle) globals[g] = 0;
}

// Slots are released while the records are still linked, since the walk needs their links. The
// newest object's slot ends up on top of the free stack unless it was retired, so it is reused
// first.
void free_all_objects() {
  for (ring_node* n = objects.next; n != &objects; n = n->next) release_slot(reinterpret_cast<Object*>(n)->handle);
  ring_clear(&objects);
  ++objects_replaced;
}

// A live object at generation 65535 is not counted, because releasing it retires its slot. Before
// any object exists the result is 65536 - 1 - 1 = 65534.
std::uint32_t object_room_after_free() {
  std::uint32_t reusable = nfree_slots;
  for (ring_node* n = objects.next; n != &objects; n = n->next)
    if (object_slots[reinterpret_cast<Object*>(n)->handle & 0xFFFF].generation != 0xFFFF) ++reusable;
  // take_slot hands out new slots from 1 while one more would still be below max_slots.
  std::uint32_t used = nobject_slots == 0 ? 1 : nobject_slots;
  return reusable + (max_slots - 1 - used);
}

Cell nth_object(int n) {
  if (n < 1) return 0;
  for (ring_node* node = objects.next; node != &objects; node = node->next)
    if (--n == 0) return reinterpret_cast<Object*>(node)->handle;
  return 0;
}

Cell next_object(Cell value) {
  Object* o = object_of(value);
  if (o == nullptr || o->link.next == &objects) return 0;
  return reinterpret_cast<Object*>(o->link.next)->handle;
}

// Counts the steps from the oldest object, so nth_object(object_position(o) + 1) gives a live o
// back.
int object_position(Cell value) {
  Object* o = object_of(value);
  if (o == nullptr) return -1;
  int position = 0;
  for (ring_node* node = objects.next; node != &o->link; node = node->next) ++position;
  return position;
}

std::uint16_t count_objects() { return ring_count(&objects); }

void zero_globals() {
  if (nglobals > 0) std::memset(globals, 0, static_cast<std::size_t>(nglobals) * sizeof(Cell));
}

// Objects go first, because releasing them still needs the slot table, which is freed last. Counts
// are zeroed along with the pointers, so later loops over the tables do nothing.
void unload_game() {
  free_all_objects();
  for (int s = 0; s < nstrings; ++s) std::free(strings[s]);
  std::free(strings);
  std::free(globals);
  std::free(globaltypes);
  std::free(proptypes);
  for (int w = 0; w < nvocab; ++w) std::free(vocab[w]);
  std::free(vocab);
  for (int c = 0; c < nclasses; ++c) {
    for (int p = 0; p < classes[c].nphrases; ++p) std::free(classes[c].phrases[p].words);
    std::free(classes[c].phrases);
  }
  std::free(classes);
  for (int m = 0; m < nmethods; ++m) {
    Method& r = methods[m];
    std::free(r.argtypes);
    std::free(r.selectors);
    std::free(r.vartypes);
    for (int v = 0; v < r.nverbs; ++v) std::free(r.verbs[v].words);
    std::free(r.verbs);
    std::free(r.code);
    std::free(r.ops);
  }
  std::free(methods);
  strings = nullptr;
  globals = nullptr;
  globaltypes = proptypes = nullptr;
  vocab = nullptr;
  classes = nullptr;
  methods = nullptr;
  nstrings = nglobals = nprops = nvocab = nclasses = nmethods = 0;
  initmethod = 0;
  selectmethod = -1;
  sp = 0;
  gameover = false;
  std::free(object_slots);
  std::free(free_slots);
  object_slots = nullptr;
  free_slots = nullptr;
  // With nobject_slots at 0, object_of returns null before it would read the null table, and the
  // next creation allocates afresh.
  nobject_slots = nfree_slots = slot_capacity = 0;
}

}  // namespace umi
