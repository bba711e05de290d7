// The code generator's state while a method body is compiled: the compile-time type stack of
// the expression being compiled, and the loop placeholders (break and continue) still waiting
// for their loop.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "compiler/packed_code.h"
#include "format/gamefile.h"

struct CodeGen {
  // The type stack: a type code per entry, optionally with REFERENCE_FLAG added.
  static constexpr int type_stack_size = 256;
  std::array<int, type_stack_size> types{};
  int depth = 0;

  // Positions of the placeholders not yet bound to a loop, innermost last. A loop binds those
  // emitted since its body began, so each placeholder is rewritten once.
  std::vector<int> pending_placeholders;

  // The code builder of the method being compiled, emptied for each: one builder grows to the
  // largest method instead of one per method.
  CodeBuilder builder;

  // Starts the code of a new method body: no loop is open.
  void start_method() { pending_placeholders.clear(); }
};
