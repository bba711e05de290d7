/*
 * Links and unlinks nodes with no special case at either end, since the sentinel closes the
 * circle; ring_init must come first.
 */
#include "support/ring.h"

#include <cstdlib>

void ring_init(ring_node* sentinel) { sentinel->next = sentinel->prev = sentinel; }

void ring_clear(ring_node* sentinel) {
  for (ring_node* node = sentinel->next; node != sentinel;) {
    ring_node* next = node->next;
    std::free(node);
    node = next;
  }
  ring_init(sentinel);
}

void ring_insert_before(ring_node* node, ring_node* where) {
  node->next = where;
  // Read the old predecessor before where->prev is overwritten below.
  node->prev = where->prev;
  where->prev->next = node;
  where->prev = node;
}

void ring_remove(ring_node* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  std::free(node);
}

// Walks the whole ring; the count wraps to 0 at 65536 nodes.
std::uint16_t ring_count(const ring_node* sentinel) {
  std::uint16_t n = 0;
  for (const ring_node* node = sentinel->next; node != sentinel; node = node->next) ++n;
  return n;
}
