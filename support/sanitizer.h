// Whether this is the AddressSanitizer and UndefinedBehaviorSanitizer build (the build defines
// UMVIR_SANITIZED for every target). Such a build keeps the sanitizer runtime's allocator and
// cannot run under a limit on its address space, so tests that set one skip themselves there.
#pragma once

#ifdef UMVIR_SANITIZED
inline constexpr bool sanitized_build = true;
#else
inline constexpr bool sanitized_build = false;
#endif
