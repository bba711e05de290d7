/*
 * Turns the local time of day into the generator's starting state.
 */
#include "support/random.h"

#include <sys/time.h>

#include <ctime>

std::uint16_t random_seed_for(int minutes, int seconds, int hundredths) {
  // At 59 minutes, 59 seconds, 99 hundredths: 24000 + 5900 + 99 = 29999, within 16 bits.
  return static_cast<std::uint16_t>(minutes / 12 * 6000 + seconds * 100 + hundredths);
}

void Random::seed_from_clock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::time_t seconds = now.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  state = random_seed_for(local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 10000));
}
