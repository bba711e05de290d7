// list: a singly linked list that grows only at its end, through a tail link.
//
// A node is any record whose first member is `next` (a list_node or a record that starts with
// one). Nodes are never removed or reordered. An empty list has `first` null and `last`
// designating `first`.
#pragma once

#include <cstdint>

struct list_node {
  list_node* next;
};

struct list {
  list_node* first = nullptr;
  list_node** last = &first;

  list() = default;
  list(const list&) = delete;  // `last` may point into the head itself
  list& operator=(const list&) = delete;
};

// Sets the node's next to null, stores the node into the link that `last` designates, and
// makes `last` designate the node's next. Constant time.
void list_append(list& l, list_node* node);

// Number of nodes from node to the end of the chain; 0 for null.
std::uint16_t list_length(const list_node* node);
