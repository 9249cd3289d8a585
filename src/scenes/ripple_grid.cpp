// The credits' grid: a drifting sine ripple.
#include <cmath>

#include "assets/frame_clock.h"
#include "scenes/warp_grid.h"

// At rest a point sits at its own place, 16 i and 16 j; the ripple shifts it by up to 30 across
// and 20 down, and SetWarpPoint clamps what leaves the picture.
void BuildRippleGrid() {
  const double t = SceneTicks.load();
  const double a = t / 60, b = t / 40;
  for (int i = 0; i < WarpGridColumns; ++i) {
    for (int j = 0; j < WarpGridRows; ++j) {
      double x = std::sin(i / 10.0 + a + j / 50.0 + ((40 - i) * (23 - j)) / 160.0) * 30;
      double y = std::cos(j / 15.0 + b + i / 30.0 + (i * j) / 200.0) * 20;
      SetWarpPoint(i, j, static_cast<std::int32_t>(x) + 16 * i, static_cast<std::int32_t>(y) + 16 * j);
    }
  }
}
