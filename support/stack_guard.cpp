#include "support/stack_guard.h"

StackGuard::StackGuard(std::size_t size) {
  auto base = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // Keep a quarter of the stack, and at least 16 KB, for the work done after the check
  // (reporting the error, library calls) and for what lay above the base.
  std::uintptr_t margin = size / 4 > (16u << 10) ? size / 4 : (16u << 10);
  std::uintptr_t usable = size > margin ? size - margin : 0;
  limit_ = base > usable ? base - usable : 0;
}

bool StackGuard::nearly_full() const { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < limit_; }
