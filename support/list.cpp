/*
 * Appends through the tail link, so an empty list needs no special case.
 */
#include "support/list.h"

void list_append(list& l, list_node* node) {
  node->next = nullptr;
  *l.last = node;
  l.last = &node->next;
}

std::uint16_t list_length(const list_node* node) {
  // The 16-bit count wraps: 65536 nodes give 0.
  std::uint16_t n = 0;
  for (; node != nullptr; node = node->next) ++n;
  return n;
}
