// A table of plain entries that grows in place. A small table lives in the heap; a large one
// is mapped from the system, and the mapping is extended by remapping its pages, which copies
// nothing: growing never holds a large table twice, and room reserved ahead of use costs
// address space only, as pages take memory when first written. The table's address may change
// when it grows, as a vector's may.
//
// Entries beyond those ever written read as zero. A copy is an independent table holding the
// same entries.
#pragma once

#include <cstddef>
#include <type_traits>

namespace umi {

// The bytes under a GrownTable.
class GrownBytes {
 public:
  GrownBytes() = default;
  GrownBytes(const GrownBytes& other);
  GrownBytes(GrownBytes&& other) noexcept;
  // A copy assigned into a table whose room holds it reuses that room (a snapshot kept for
  // undo takes the memory of the one it replaces); otherwise it gets room with a quarter to
  // spare, so that the copy of a table that has grown a little since fits next time.
  GrownBytes& operator=(const GrownBytes& other);
  GrownBytes& operator=(GrownBytes&& other) noexcept;
  ~GrownBytes();

  void* data() const { return base_; }
  std::size_t size() const { return used_; }

  // Extends the table to hold at least bytes bytes; "ERROR - Can't allocate N bytes of memory"
  // when the system refuses the room.
  void grow_to(std::size_t bytes);

 private:
  void* base_ = nullptr;
  std::size_t mapped_ = 0;  // bytes of room: heap bytes, or mapped bytes (a multiple of the page size)
  std::size_t used_ = 0;    // bytes the table has been grown to: what a copy copies
};

template <class T>
class GrownTable {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  T* data() { return static_cast<T*>(bytes_.data()); }
  const T* data() const { return static_cast<const T*>(bytes_.data()); }
  T& operator[](std::size_t n) { return data()[n]; }
  const T& operator[](std::size_t n) const { return data()[n]; }
  std::size_t size() const { return bytes_.size() / sizeof(T); }

  // Extends the table to n entries (a smaller n changes nothing); new entries are zero.
  void grow_to(std::size_t n) { bytes_.grow_to(n * sizeof(T)); }

 private:
  GrownBytes bytes_;
};

}  // namespace umi
