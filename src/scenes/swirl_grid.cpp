// The title's grid: a breathing twist around the centre.
#include <cmath>

#include "assets/frame_clock.h"
#include "scenes/warp_grid.h"

namespace {

// The twist's strength and breath at tick t.
struct Swirl {
  double t, k, s;
  explicit Swirl(double tick) : t(tick), k(std::sin(tick * 0.0001) * 0.4), s(std::sin(tick * 0.01) + 1) {}
};

void SwirlPoint(const Swirl& w, int i, int j) {
  const double dx = i - 20, dy = j - 11;
  const double r = w.s * std::sqrt(dx * dx + dy * dy) + 20;
  const double sa = std::sin(w.k * r + w.t * 0.0001);
  const double ca = std::cos(w.k * r + w.t * 0.01);
  // nearbyint rounds halves to the even neighbour in the default mode.
  double u = std::nearbyint((dx * sa - dy * ca) * 130 / r + 320);
  double v = std::nearbyint((dx * ca + dy * sa) * 130 / r + 180);
  SetWarpPoint(i, j, static_cast<std::int32_t>(u), static_cast<std::int32_t>(v));
}

}  // namespace

void BuildSwirlGrid() {
  const Swirl w(SceneTicks.load());
  for (int i = 0; i < WarpGridColumns; ++i)
    for (int j = 0; j < WarpGridRows; ++j) SwirlPoint(w, i, j);
}
