// The object store: the n-th object found from any starting place agrees with a walk of the
// creation list whatever was created and destroyed in between; a destroyed object's handle
// stays null however often its slot is reused; the tables grow in place with the properties
// kept and new ones zero; a copy is independent of its original in both directions; a copy
// assigned into the room of a larger store gives the objects made after it zeroes, not what the
// larger store held there.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interpreter/objects.h"

namespace {

using umi::Cell;
using umi::ObjectStore;

// The live objects' handles, oldest first, by the creation list's links.
std::vector<Cell> walk(const ObjectStore& objects) {
  std::vector<Cell> handles;
  for (std::uint32_t n = objects.first(); n != 0; n = objects.next(n)) handles.push_back(objects.handle_of(n));
  return handles;
}

// Asks for every place in the order given and checks each against the walk, and that the
// places around the list's ends are null.
void expect_places(const ObjectStore& objects, const std::vector<int>& order) {
  std::vector<Cell> handles = walk(objects);
  ASSERT_EQ(handles.size(), objects.count());
  for (int n : order) {
    SCOPED_TRACE(n);
    Cell expected = n >= 1 && n <= static_cast<int>(handles.size()) ? handles[static_cast<std::size_t>(n - 1)] : 0;
    EXPECT_EQ(objects.nth(n), expected);
  }
}

TEST(Objects, NthAgreesWithTheCreationListFromEveryStartingPlace) {
  ObjectStore objects(2);
  std::vector<Cell> made;
  for (int i = 0; i < 40; ++i) made.push_back(objects.create(i % 3));
  std::vector<int> forward, backward, jumps{0, -1, 41, 1, 40, 20, 21, 19, 39, 2, 38, 25, 25, 3};
  for (int n = 1; n <= 40; ++n) forward.push_back(n);
  for (int n = 40; n >= 1; --n) backward.push_back(n);
  expect_places(objects, forward);
  expect_places(objects, backward);
  expect_places(objects, jumps);

  // A destroy before, at and after the place found last; creates after it; a reused slot.
  objects.nth(20);
  objects.destroy(made[4]);
  expect_places(objects, {19, 20, 21, 1, 39, 40});
  objects.nth(20);
  objects.destroy(objects.nth(20));
  expect_places(objects, {20, 19, 21, 38, 39});
  objects.nth(30);
  objects.destroy(made[35]);
  objects.create(1);
  objects.create(2);
  expect_places(objects, {30, 31, 29, 39, 40, 41, 1});
  for (int n = 1; n <= 39; n += 2) objects.destroy(objects.nth(n - (n - 1) / 2));
  expect_places(objects, forward);
  expect_places(objects, backward);

  objects.nth(5);
  objects.free_all();
  expect_places(objects, {5, 1, 0});
  objects.create(0);
  expect_places(objects, {1, 2, 5});
}

TEST(Objects, ADestroyedHandleNeverNamesTheObjectsThatReuseItsSlot) {
  ObjectStore objects(1);
  Cell first = objects.create(0);
  std::vector<Cell> old{first};
  for (int round = 0; round < 300; ++round) {
    objects.destroy(old.back());
    Cell again = objects.create(round % 5);
    EXPECT_EQ(static_cast<std::uint16_t>(again), static_cast<std::uint16_t>(first));  // the same slot
    for (Cell stale : old) {
      EXPECT_FALSE(objects.exists(stale));
      EXPECT_EQ(objects.next_object(stale), 0u);
    }
    EXPECT_TRUE(objects.exists(again));
    EXPECT_EQ(objects.class_of(objects.slot_of(again)), round % 5);
    old.push_back(again);
  }
  EXPECT_EQ(objects.count(), 1);
}

TEST(Objects, GrowingKeepsPropertiesAndGivesNewObjectsZeroes) {
  // Enough objects of enough properties that the tables are remapped several times.
  constexpr int nprops = 37;
  ObjectStore objects(nprops);
  std::vector<Cell> made;
  for (int i = 0; i < 5000; ++i) {
    Cell o = objects.create(i % 7);
    const Cell* cells = objects.props(objects.slot_of(o));
    for (int p = 0; p < nprops; ++p) ASSERT_EQ(cells[p], 0u) << i;
    Cell* fill = objects.props(objects.slot_of(o));
    for (int p = 0; p < nprops; ++p) fill[p] = static_cast<Cell>(i * 100 + p);
    made.push_back(o);
  }
  for (int i = 0; i < 5000; ++i) {
    std::uint32_t slot = objects.slot_of(made[static_cast<std::size_t>(i)]);
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(objects.class_of(slot), i % 7);
    EXPECT_EQ(objects.props(slot)[0], static_cast<Cell>(i * 100));
    EXPECT_EQ(objects.props(slot)[nprops - 1], static_cast<Cell>(i * 100 + nprops - 1));
  }
  // A reused slot's properties are zero again.
  objects.destroy(made[10]);
  Cell reused = objects.create(0);
  for (int p = 0; p < nprops; ++p) EXPECT_EQ(objects.props(objects.slot_of(reused))[p], 0u);
}

TEST(Objects, ACopyAndItsOriginalGoTheirOwnWays) {
  ObjectStore original(3);
  std::vector<Cell> made;
  for (int i = 0; i < 100; ++i) made.push_back(original.create(1));
  original.props(original.slot_of(made[7]))[2] = 77;
  original.nth(50);

  ObjectStore copy = original;
  EXPECT_EQ(walk(copy), walk(original));
  EXPECT_EQ(copy.nth(51), original.nth(51));
  // The copy grows far beyond what it was copied with and changes a property.
  for (int i = 0; i < 3000; ++i) copy.create(2);
  copy.props(copy.slot_of(made[7]))[2] = 5;
  copy.destroy(made[8]);
  EXPECT_EQ(original.count(), 100);
  EXPECT_EQ(original.props(original.slot_of(made[7]))[2], 77u);
  EXPECT_TRUE(original.exists(made[8]));
  EXPECT_EQ(original.nth(101), 0u);

  // The original, changed afterwards, leaves the copy as it was.
  original.free_all();
  EXPECT_EQ(copy.count(), 3099);
  EXPECT_EQ(copy.props(copy.slot_of(made[7]))[2], 5u);
  EXPECT_EQ(copy.nth(9), made[9]);

  // Assignment replaces the whole store.
  original = copy;
  EXPECT_EQ(walk(original), walk(copy));
  ObjectStore empty(3);
  copy = empty;
  EXPECT_EQ(copy.count(), 0);
  EXPECT_EQ(original.count(), 3099);
  EXPECT_EQ(copy.nth(1), 0u);
  EXPECT_NE(copy.create(0), 0u);

  // Objects without properties have no property table to copy.
  ObjectStore bare(0);
  Cell one = bare.create(4);
  ObjectStore bare_copy = bare;
  bare.destroy(one);
  EXPECT_TRUE(bare_copy.exists(one));
  EXPECT_EQ(bare_copy.class_of(bare_copy.slot_of(one)), 4);
  EXPECT_FALSE(bare.exists(one));
}

TEST(Objects, ASmallerStoreAssignedIntoALargerOnesRoomGrowsWithZeroes) {
  // Tables in the heap (a few objects) and mapped ones (thousands).
  for (int many : {40, 4000}) {
    SCOPED_TRACE(many);
    constexpr int nprops = 5;
    ObjectStore large(nprops);
    for (int i = 0; i < many; ++i) {
      Cell o = large.create(3);
      for (int p = 0; p < nprops; ++p) large.props(large.slot_of(o))[p] = static_cast<Cell>(1000 + i);
    }
    ObjectStore small(nprops);
    std::vector<Cell> kept;
    for (int i = 0; i < 4; ++i) kept.push_back(small.create(1));
    small.props(small.slot_of(kept[2]))[1] = 9;

    large = small;
    EXPECT_EQ(walk(large), kept);
    EXPECT_EQ(large.props(large.slot_of(kept[2]))[1], 9u);
    // Grown again over the slots the larger store used, every new object starts at zero.
    for (int i = 0; i < many; ++i) {
      Cell o = large.create(2);
      std::uint32_t slot = large.slot_of(o);
      ASSERT_NE(slot, 0u) << i;
      for (int p = 0; p < nprops; ++p) ASSERT_EQ(large.props(slot)[p], 0u) << i;
    }
    EXPECT_EQ(large.count(), 4 + many);
    EXPECT_EQ(large.nth(5 + many), 0u);
    // The store it was copied from is untouched.
    EXPECT_EQ(walk(small), kept);
  }
}

}  // namespace
