// ring: a circular doubly linked list with a sentinel.
//
// The sentinel is a node that carries no data; the ring is empty when the sentinel's next and
// prev are the sentinel itself. Every other node is a block from checked_alloc owned by the
// ring, freed by ring_remove or ring_clear. A record kept in a ring starts with a ring_node.
#pragma once

#include <cstdint>

struct ring_node {
  ring_node* next;
  ring_node* prev;
};

// Makes the sentinel an empty ring.
void ring_init(ring_node* sentinel);

// Frees every node of the ring (each next is read before its node is freed) and leaves the
// ring empty.
void ring_clear(ring_node* sentinel);

// Links node into the ring just before where; with the sentinel as where this appends.
void ring_insert_before(ring_node* node, ring_node* where);

// Unlinks the node and frees it.
void ring_remove(ring_node* node);

// Number of nodes in the ring.
std::uint16_t ring_count(const ring_node* sentinel);
