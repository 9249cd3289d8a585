// The 3D scenes' shots in bars, in order: the models cut their camera flights
// by them and the song strikes its hits on the cuts they make, so picture and
// music follow one phrase. Each scene's shots fill it whole.
#pragma once
#include <array>

constexpr std::array<int, 12> MushroomShotBars = {2, 1, 1, 2, 4, 2, 1, 1, 2, 2, 4, 2};
// The fifth shot starts at the eighth bar and the drifter's at the twentieth,
// where the drifting mushroom is clear of the flight.
constexpr std::array<int, 12> LandscapeShotBars = {2, 1, 1, 4, 2, 2, 4, 2, 2, 2, 2, 2};
// Two shots a panel, and three for the second and the fourth.
constexpr std::array<int, 10> GreetingsShotBars = {2, 2, 1, 1, 2, 2, 2, 1, 1, 2};

template <std::size_t N>
constexpr int PlanBars(const std::array<int, N>& plan) {
  int bars = 0;
  for (int b : plan) bars += b;
  return bars;
}
static_assert(PlanBars(MushroomShotBars) == 24 && PlanBars(LandscapeShotBars) == 26 &&
              PlanBars(GreetingsShotBars) == 16);
