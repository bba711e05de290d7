// The pseudo-random generator of the RANDOM instruction, with its exact rule: a 32-bit state s;
// seeding sets s to a 16-bit seed; each draw sets s = s * 1103515245 + 12345 (mod 2^32) and
// yields (s >> 16) & 32767.
#pragma once

#include <cstdint>

// Seeds from the time of day: (minutes / 12) * 6000 + seconds * 100 + hundredths.
void seed_random();

// The seed that seed_random uses for a time of day (the hours do not count).
std::uint16_t random_seed_for(int minutes, int seconds, int hundredths);

void set_random_state(std::uint32_t state);
std::uint32_t random_state();

// Draws a number from 0 to 32767.
int draw_random();
