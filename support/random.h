// The pseudo-random generator of the RANDOM instruction, with its exact rule: a 32-bit state s;
// seeding sets s to a 16-bit seed; each draw sets s = s * 1103515245 + 12345 (mod 2^32) and
// yields (s >> 16) & 32767.
#pragma once

#include <cstdint>

// The seed that the clock gives for a time of day: (minutes / 12) * 6000 + seconds * 100 +
// hundredths (the hours do not count).
std::uint16_t random_seed_for(int minutes, int seconds, int hundredths);

struct Random {
  std::uint32_t state = 1;

  // Seeds from the time of day, by random_seed_for.
  void seed_from_clock();

  // Draws a number from 0 to 32767.
  int draw() {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & 32767u);
  }
};
