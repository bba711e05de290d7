/*
 * Lets the set's single search both find an equal item and place a new one.
 */
#include "support/tree.h"

#include <cstdlib>
#include <cstring>

void* tree_find_or_insert(tree& t, void* key) { return *t.items.insert(key).first; }

void* tree_intern(tree& t, void* key) {
  auto [at, inserted] = t.items.insert(key);
  // The key must be a separate block from the stored item, which would otherwise be freed here.
  if (!inserted) std::free(key);
  return *at;
}

void* tree_find(const tree& t, const void* key) {
  auto at = t.items.find(const_cast<void*>(key));
  return at == t.items.end() ? nullptr : *at;
}

int compare_strings(const void* item, const void* key) {
  return std::strcmp(static_cast<const char*>(item), static_cast<const char*>(key));
}
