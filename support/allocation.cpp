// The programs' global operator new: every allocation of the standard containers goes through
// checked_alloc, so that memory exhaustion anywhere ends the program with
// "ERROR - Can't allocate N bytes of memory" and status 1 (after the program's fatal cleanup,
// which removes a partly written file), never with an uncaught std::bad_alloc.
//
// Sanitizer builds (UMVIR_SANITIZED) keep their runtime's allocator, which reports exhaustion
// itself; they are not run under memory limits.
#include <cstdlib>
#include <new>

#include "support/checked.h"

#ifndef UMVIR_SANITIZED

// operator new must give a distinct block even for 0 bytes, which checked_alloc refuses.
void* operator new(std::size_t size) { return checked_alloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size) { return checked_alloc(size == 0 ? 1 : size); }
// The nothrow forms keep their promise of a null result: their callers (the temporary buffer of
// a stable sort, say) fall back to a way that needs less memory.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

#endif
