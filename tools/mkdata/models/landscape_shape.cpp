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

// Over the sea from the south, up the western valley, round the northern and
// eastern hills, back west past the drifter, and out in a wide turn to a
// high view from the south-west across the whole island. Heights here are
// floors: the flight keeps its distance from the ground beneath.
const std::vector<P3> FlightWay = {
    {-600, -13000, 5200}, {-1000, -9200, 4400}, {-1400, -5200, 0},  {-2100, -1600, 0},  {-1800, 2100, 0},
    {0, 4300, 0},         {2900, 4200, 0},      {4600, 1600, 0},    {4200, -1400, 0},   {2000, -3700, 0},
    {-1200, -4000, 0},    {-3800, -2700, 0},    {-6000, -2400, 0},  {-7000, -4800, 0},  {-5900, -7000, 0},
    {-3800, -6200, 6200}, {-2100, -4500, 7000}, {-300, -2700, 7200}};

constexpr double Clearance = 3000;  // above the highest ground near the eye
constexpr double Lead = 4200;       // the target runs this far ahead along the way
constexpr double Drop = 2900;       // and this far below the eye's height there
constexpr double FlightLast = (FlightKeys - 1) * FlightStep;
constexpr double Spacing = 100;     // of the height profile along the way

struct FlightPlan {
  SmoothPath way;
  std::vector<double> height;  // of the eye, every Spacing units along the way

  FlightPlan() : way(FlightWay) {
    const std::size_t n = static_cast<std::size_t>(way.TotalLength() / Spacing) + 2;
    std::vector<double> floor(n);
    for (std::size_t k = 0; k < n; ++k) {
      P3 p = way.At(k * Spacing / way.TotalLength());
      double ground = 0;
      for (int a = -3; a <= 3; ++a)
        for (int b = -3; b <= 3; ++b) ground = std::max(ground, IslandHeight(p.x + a * 800, p.y + b * 800));
      floor[k] = std::max(ground + Clearance, p.z);
    }
    // The highest floor nearby, then averaged twice, so the eye rises before a
    // crest and glides over it.
    auto pass = [&](const std::vector<double>& in, int reach, bool maximum) {
      std::vector<double> out(n);
      for (std::size_t k = 0; k < n; ++k) {
        double acc = maximum ? -1e9 : 0;
        int used = 0;
        for (int d = -reach; d <= reach; ++d) {
          std::size_t j = static_cast<std::size_t>(std::clamp<long>(long(k) + d, 0, long(n) - 1));
          acc = maximum ? std::max(acc, in[j]) : acc + in[j];
          ++used;
        }
        out[k] = maximum ? acc : acc / used;
      }
      return out;
    };
    height = pass(pass(pass(floor, 15, true), 25, false), 25, false);
  }

  P3 At(double d) const {
    P3 p = way.At(d / way.TotalLength());
    double f = std::clamp(d / Spacing, 0.0, double(height.size() - 1));
    std::size_t k = std::min(static_cast<std::size_t>(f), height.size() - 2);
    double t = f - k;
    return {p.x, p.y, height[k] * (1 - t) + height[k + 1] * t};
  }
};

const FlightPlan& Flight() {
  static const FlightPlan plan;
  return plan;
}

double Travelled(int tick) {
  // The eye covers the way minus the lead, so the target still has way left.
  return std::clamp(tick / FlightLast, 0.0, 1.0) * (Flight().way.TotalLength() - Lead);
}

}  // namespace

P3 FlightEyeAt(int tick) { return Flight().At(Travelled(tick)); }

P3 FlightTargetAt(int tick) { return Flight().At(Travelled(tick) + Lead) - P3{0, 0, Drop}; }

double FlightRollAt(int tick) {
  // Bank into the turns: the change of heading over a short stretch.
  auto heading = [](int t) {
    P3 d = FlightTargetAt(t) - FlightEyeAt(t);
    return std::atan2(d.y, d.x);
  };
  double turn = std::remainder(heading(tick + 40) - heading(tick - 40), 2 * 3.141592653589793);
  return std::clamp(-turn * 60.0, -9.0, 9.0);
}
