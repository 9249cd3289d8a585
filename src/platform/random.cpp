#include "platform/random.h"

#include <random>

#include "host/machine.h"

namespace {

std::mt19937 Generator;
std::uint32_t SeededAtStart = 0;

// Takes the machine's seed once after each start of the host.
void FollowStarts() {
  std::uint32_t start = 0;
  const std::uint32_t seed = StartSeed(&start);
  if (start == SeededAtStart) return;
  SeededAtStart = start;
  Generator.seed(seed);
}

}  // namespace

void RandomSeed(std::uint32_t seed) {
  FollowStarts();
  Generator.seed(seed);
}

std::int32_t RandomNumber(std::int32_t range) {
  FollowStarts();
  if (range <= 0) return 0;
  return static_cast<std::int32_t>(Generator() % static_cast<std::uint32_t>(range));
}
