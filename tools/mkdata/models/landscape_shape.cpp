#include "models/landscape_shape.h"

#include <algorithm>
#include <cmath>

namespace {

double Smooth(double a, double b, double t) {
  double s = std::clamp((t - a) / (b - a), 0.0, 1.0);
  return s * s * (3 - 2 * s);
}

}  // namespace

double IslandHeight(double x, double y) {
  double X = x / IslandHalf, Y = y / IslandHalf;
  // Rolling hills of a few octaves, a ridge across the island, lakes where the sum dips.
  double hills = 1500 * std::sin(1.9 * X + 0.4) * std::sin(1.6 * Y + 1.2) + 800 * std::sin(3.3 * X - 2.1 * Y + 0.7) +
                 420 * std::sin(5.9 * X + 4.4 * Y + 2.1) + 220 * std::sin(10.7 * X - 8.3 * Y + 0.3) +
                 110 * std::sin(19.0 * X + 17.0 * Y);
  double ridge = 1 - std::fabs(std::sin(2.6 * X + 1.4 * Y + 0.5));
  double h = 650 + hills + 1100 * ridge * ridge;
  if (h < 0) h *= 0.55;  // flatter lake beds
  // The rim sinks under the sea.
  double rim = std::pow(std::pow(std::fabs(X), 6) + std::pow(std::fabs(Y), 6), 1.0 / 6);
  double e = Smooth(0.72, 0.94, rim);
  return std::clamp(h * (1 - e) - 1000 * e, IslandFloor, IslandPeak);
}

const MushroomSpot MushroomSpots[3] = {
    {"shroom1", -2600, 1900, 1900, 1000, 0.06, 0.8},
    {"shroom2", 3300, -2200, 1500, 850, 0.09, 2.4},
    {"shroom3", 1200, 6200, 2200, 1150, 0.05, 4.0},
};

P3 DriftingMushroomAt(int tick) {
  // A slow loop over the middle of the island, bobbing as it goes.
  double a = tick * 0.0011 - 0.6;
  double x = -1500 + 4200 * std::sin(a);
  double y = -1200 + 3400 * std::sin(2 * a + 0.4);
  double floor = std::max(IslandHeight(x, y), 0.0);
  return {x, y, floor + 300 + DrifterCentreHeight + 120 * std::sin(tick * 0.02)};
}

namespace {

// Over the sea from the south, up a valley, round the eastern hills, past the
// drifter and out to a high view back over the island.
const std::vector<P3> FlightWay = {
    {-1500, -16000, 5200}, {-1000, -11500, 4300}, {-600, -7500, 3800},  {-1800, -4000, 3600},
    {-3200, -700, 3600},   {-2200, 2600, 3700},   {600, 4000, 3900},    {3600, 2800, 4000},
    {5000, -400, 3900},    {3200, -3600, 3800},   {-400, -4600, 3600},  {-4000, -2800, 3800},
    {-5200, 1200, 4200},   {-3400, 5000, 4800},   {200, 6600, 5400},    {3200, 7600, 6000},
    {6400, 9000, 6600},    {9600, 10800, 7200}};

const SmoothPath& Flight() {
  static const SmoothPath path(FlightWay);
  return path;
}

constexpr double Lead = 4200;   // the target runs this far ahead of the eye along the way
constexpr double Drop = 2900;   // and this far below it
constexpr double FlightLast = (FlightKeys - 1) * FlightStep;

double Travelled(int tick) {
  // The eye covers the way minus the lead, so the target still has way left.
  double usable = Flight().TotalLength() - Lead;
  return std::clamp(tick / FlightLast, 0.0, 1.0) * usable;
}

}  // namespace

P3 FlightEyeAt(int tick) { return Flight().At(Travelled(tick) / Flight().TotalLength()); }

P3 FlightTargetAt(int tick) {
  P3 ahead = Flight().At((Travelled(tick) + Lead) / Flight().TotalLength());
  return ahead - P3{0, 0, Drop};
}

double FlightRollAt(int tick) {
  // Bank into the turns: the change of heading over a short stretch.
  auto heading = [](int t) {
    P3 d = FlightTargetAt(t) - FlightEyeAt(t);
    return std::atan2(d.y, d.x);
  };
  double turn = std::remainder(heading(tick + 40) - heading(tick - 40), 2 * 3.141592653589793);
  return std::clamp(-turn * 60.0, -9.0, 9.0);
}
