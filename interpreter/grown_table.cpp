#include "interpreter/grown_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/checked.h"

namespace umi {

namespace {

// Tables up to this size live in the heap, as a game's tables do while it has few objects: a
// new game then costs no system call for them. Larger ones are mapped.
constexpr std::size_t heap_limit = 16 * 1024;

std::size_t round_to_pages(std::size_t bytes) {
  auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

[[noreturn]] void refused(std::size_t bytes) { fatal("ERROR - Can't allocate %zu bytes of memory", bytes); }

void* map(std::size_t bytes) {
  void* base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) refused(bytes);
  return base;
}

// Room for bytes bytes, zeroed: from the heap when small, else mapped.
void* take(std::size_t bytes, std::size_t& room) {
  if (bytes <= heap_limit) {
    room = bytes;
    void* base = std::calloc(bytes, 1);
    if (base == nullptr) refused(bytes);
    return base;
  }
  room = round_to_pages(bytes);
  return map(room);
}

void give_back(void* base, std::size_t room) {
  if (room == 0) return;
  if (room <= heap_limit) {
    std::free(base);
  } else {
    ::munmap(base, room);
  }
}

}  // namespace

GrownBytes::GrownBytes(const GrownBytes& other) : used_(other.used_) {
  if (used_ == 0) return;
  // The copy gets room for what the original holds, no more: it grows on its own later.
  base_ = take(used_, mapped_);
  std::memcpy(base_, other.base_, used_);
}

GrownBytes::GrownBytes(GrownBytes&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      used_(std::exchange(other.used_, 0)) {}

GrownBytes& GrownBytes::operator=(const GrownBytes& other) {
  if (this == &other) return *this;
  if (other.used_ > mapped_) {
    GrownBytes copy;
    copy.base_ = take(other.used_ + other.used_ / 4, copy.mapped_);
    copy.used_ = other.used_;
    std::memcpy(copy.base_, other.base_, other.used_);
    return *this = std::move(copy);
  }
  // Room past used_ reads as zero, as new room does: what the earlier entries leave beyond the
  // copied ones is cleared.
  if (other.used_ != 0) std::memcpy(base_, other.base_, other.used_);
  if (used_ > other.used_) std::memset(static_cast<char*>(base_) + other.used_, 0, used_ - other.used_);
  used_ = other.used_;
  return *this;
}

GrownBytes& GrownBytes::operator=(GrownBytes&& other) noexcept {
  std::swap(base_, other.base_);
  std::swap(mapped_, other.mapped_);
  std::swap(used_, other.used_);
  return *this;
}

GrownBytes::~GrownBytes() { give_back(base_, mapped_); }

void GrownBytes::grow_to(std::size_t bytes) {
  if (bytes <= used_) return;
  if (bytes > mapped_) {
    // Room is reserved by doubling, so that moving stays rare; mapped memory is taken only by
    // the pages written. A mapped table is extended by remapping its pages, which copies
    // nothing; a table in the heap moves (it is small), and so does a mapped one where the
    // system cannot remap.
    std::size_t want = bytes > 2 * mapped_ ? bytes : 2 * mapped_;
    void* base = nullptr;
    std::size_t room = 0;
#ifdef MREMAP_MAYMOVE
    if (mapped_ > heap_limit) {
      room = round_to_pages(want);
      base = ::mremap(base_, mapped_, room, MREMAP_MAYMOVE);
      if (base == MAP_FAILED) refused(room);
    }
#endif
    if (base == nullptr) {
      base = take(want, room);
      if (used_ != 0) std::memcpy(base, base_, used_);
      give_back(base_, mapped_);
    }
    base_ = base;
    mapped_ = room;
  }
  used_ = bytes;
}

}  // namespace umi
