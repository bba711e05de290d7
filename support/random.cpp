#include "support/random.h"

#include <sys/time.h>

#include <ctime>

namespace {
std::uint32_t state = 1;
}

std::uint16_t random_seed_for(int minutes, int seconds, int hundredths) {
  return static_cast<std::uint16_t>(minutes / 12 * 6000 + seconds * 100 + hundredths);
}

void seed_random() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::time_t seconds = now.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  set_random_state(random_seed_for(local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 10000)));
}

void set_random_state(std::uint32_t value) { state = value; }
std::uint32_t random_state() { return state; }

int draw_random() {
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state >> 16) & 32767u);
}
