// tree: an ordered set of pointers to keys, with the ordering supplied as a function.
//
// Used to intern identifiers and to collect the vocabulary. Equal keys are stored once; an
// in-order walk visits the items ascending. The structure behind it is balanced, so names fed
// in sorted order (room1, room2, ...) cost no more than shuffled ones. The tree does not copy
// keys and never removes them.
#pragma once

#include <cstddef>
#include <set>

// Orders (stored item, key): negative when the item orders before the key, 0 when equal.
using tree_compare = int (*)(const void* item, const void* key);

struct tree_less {
  tree_compare compare;
  bool operator()(const void* a, const void* b) const { return compare(a, b) < 0; }
};

struct tree {
  explicit tree(tree_compare compare) : items(tree_less{compare}) {}
  std::set<void*, tree_less> items;
};

// Inserts the key if no equal item is stored and returns it; otherwise frees the key (a block
// from checked_alloc or malloc) and returns the stored item.
void* tree_intern(tree& t, void* key);

// As tree_intern, but an equal stored item is returned without freeing the key; a new
// insertion shows as the result being the key itself.
void* tree_find_or_insert(tree& t, void* key);

// The stored item equal to the key, or null.
void* tree_find(const tree& t, const void* key);

// The standard comparison of terminated byte strings, for trees of words.
int compare_strings(const void* item, const void* key);
