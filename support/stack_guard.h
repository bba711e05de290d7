// A guard for recursive routines (the compiler's parser): tells when the stack the caller runs
// on is close to its end, so that deep nesting in an input file ends with an orderly message
// instead of a crash, whatever stack size the user's shell allows.
#pragma once

#include <cstddef>
#include <cstdint>

class StackGuard {
 public:
  // Guards nothing: never nearly full.
  StackGuard() = default;

  // Takes the current frame as the base of a stack of the given size in bytes (a thread's own
  // stack, sized by its creator, or what the main thread may count on of its own), before the
  // guarded routines run on it.
  explicit StackGuard(std::size_t size);

  // True when less than a safety margin of the stack remains below the caller. Not inline:
  // the frame it measures is its own, below the whole frame of its caller.
  bool nearly_full() const;
  // The same for the frame at the given address (a caller's own, say), without a call.
  bool nearly_full_at(const void* frame) const { return reinterpret_cast<std::uintptr_t>(frame) < limit_; }

 private:
  // The lowest frame address the guarded routines may reach: the base less the bytes they may
  // use; 0 (no frame lies below it) when nothing is guarded.
  std::uintptr_t limit_ = 0;
};
