#include "interpreter/grown_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "support/checked.h"

namespace umi {

namespace {

std::size_t round_to_pages(std::size_t bytes) {
  auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

[[noreturn]] void refused(std::size_t bytes) { fatal("ERROR - Can't allocate %zu bytes of memory", bytes); }

}  // namespace

GrownBytes::GrownBytes(const GrownBytes& other) : used_(other.used_) {
  if (used_ == 0) return;
  // The copy gets room for what the original holds, no more: it grows on its own later.
  std::size_t bytes = round_to_pages(used_);
  void* base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) refused(bytes);
  std::memcpy(base, other.base_, used_);
  base_ = base;
  mapped_ = bytes;
}

GrownBytes::GrownBytes(GrownBytes&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      used_(std::exchange(other.used_, 0)) {}

GrownBytes& GrownBytes::operator=(GrownBytes other) noexcept {
  std::swap(base_, other.base_);
  std::swap(mapped_, other.mapped_);
  std::swap(used_, other.used_);
  return *this;
}

GrownBytes::~GrownBytes() {
  if (mapped_ != 0) ::munmap(base_, mapped_);
}

void GrownBytes::grow_to(std::size_t bytes) {
  if (bytes <= used_) return;
  if (bytes > mapped_) {
    // Address space is reserved by doubling, so that remapping stays rare; memory is taken
    // only by the pages written.
    std::size_t want = round_to_pages(bytes > 2 * mapped_ ? bytes : 2 * mapped_);
    void* base = mapped_ == 0 ? ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                              : ::mremap(base_, mapped_, want, MREMAP_MAYMOVE);
    if (base == MAP_FAILED) refused(want);
    base_ = base;
    mapped_ = want;
  }
  used_ = bytes;
}

}  // namespace umi
