#include "models/landscape_shape.h"

#include "models/show_models.h"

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
  // Lake beds and the sunken rim stay shallow: a bed sloping down away from
  // the eye more steeply than the eye looks down turns its back to it and is
  // not drawn, and the water added over it would have nothing beneath.
  if (h < 0) h *= 0.2;
  double rim = std::pow(std::pow(std::fabs(X), 6) + std::pow(std::fabs(Y), 6), 1.0 / 6);
  double e = Smooth(0.72, 0.94, rim);
  return std::clamp(h * (1 - e) - 300 * e, IslandFloor, IslandPeak);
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

// One waypoint a section of the music (four order positions, 768 ticks):
// in from the sea over the south-western shore, north along the western
// shore past the first mushroom, east past the third, south over the
// eastern hills past the second; the flight turns at every section's start.
// The last points only give the view its way ahead: west, back across the
// island's south. Heights here are floors:
// the flight keeps its distance from the ground beneath.
const std::vector<P3> FlightWay = {{-1000, -13000, 2000}, {-1500, -6800, 0}, {-1200, -1200, 0}, {0, 4000, 0},
                                   {5000, 2600, 0},       {5000, -3400, 0},  {1500, -5500, 0},  {-3000, -4500, 0}};
constexpr int SectionTicks = FlightTicks / 5;
constexpr int Sections = 5;  // waypoints 0 to 5 are reached at the sections' starts

constexpr double Clearance = 1200;  // above the highest ground near the eye
constexpr double Near = 1400;       // how near counts
constexpr double Lead = 5000;       // the target runs this far ahead along the way
constexpr double Drop = 1300;       // and this far below the eye's height there: a view to the horizon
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
      for (int a = -2; a <= 2; ++a)
        for (int b = -2; b <= 2; ++b) ground = std::max(ground, IslandHeight(p.x + a * Near / 2, p.y + b * Near / 2));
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
  // Waypoint k at the start of section k, at an even speed within a section.
  double t = std::clamp(tick / double(SectionTicks), 0.0, double(Sections));
  int k = std::min(static_cast<int>(t), Sections - 1);
  double from = Flight().way.LengthTo(static_cast<std::size_t>(k)),
         to = Flight().way.LengthTo(static_cast<std::size_t>(k + 1));
  return from + (to - from) * (t - k);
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
