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

  // True when less than a safety margin of the stack remains below the caller.
  bool nearly_full() const;

 private:
  std::uintptr_t base_ = 0;
  std::uintptr_t usable_ = 0;  // bytes the guarded routines may use below the base
};
