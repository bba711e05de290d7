// Included ahead of every source of the web build: the parts of the C++20 library that the
// web toolchain's standard library (an older libc++) lacks, with the standard's meaning.
// Nothing here applies where the library has them.
#pragma once

#include <memory>
#include <version>

#ifndef __cpp_lib_smart_ptr_for_overwrite
namespace std {
// An array of n default-initialised elements (left uninitialised for plain types).
template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}
}  // namespace std
#endif
