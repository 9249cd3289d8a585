// The pseudo-random source: seeded from the clock in a window, fixed offline.
#pragma once
#include <cstdint>

// Starts the sequence again from seed. Each start of the host seeds it too,
// with the seed the machine gives (StartSeed).
void RandomSeed(std::uint32_t seed);
// A number from 0 to range - 1 (0 when range <= 0).
std::int32_t RandomNumber(std::int32_t range);
