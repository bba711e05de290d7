#include "support/stack_guard.h"

#include <cstdint>

namespace {
std::uintptr_t base = 0;
std::uintptr_t usable = 0;  // bytes the guarded routines may use below the base
}  // namespace

void note_stack_base(std::size_t size) {
  base = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // Keep a quarter of the stack, and at least 16 KB, for the work done after the check
  // (reporting the error, library calls) and for what lay above the base.
  std::uintptr_t margin = size / 4 > (16u << 10) ? size / 4 : (16u << 10);
  usable = size > margin ? size - margin : 0;
}

bool stack_nearly_full() {
  if (base == 0) return false;
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here < base && base - here > usable;
}
