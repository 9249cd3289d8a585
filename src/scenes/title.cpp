#include <cmath>
#include <cstdint>

#include "display/display.h"
#include "driver/assets.h"
#include "driver/frame_clock.h"
#include "gfx/blend.h"
#include "gfx/mask.h"
#include "gfx/sprite.h"
#include "host/random.h"
#include "platform/cpu.h"
#include "scenes/scenes.h"
#include "scenes/warp_grid.h"

namespace {

// The white flashes: while after < SceneTicks < before, wash by base - 2 t.
struct Wash {
  std::int32_t after, before, base;
};

constexpr Wash Washes[4] = {{-1, 128, 255}, {780, 908, 1815}, {1175, 1303, 2605}, {1570, 1698, 3395}};

}  // namespace

void BuildSwirlGrid() {
  const double t = SceneTicks.load();
  const double k = std::sin(t * 0.0001) * 0.4;
  const double s = std::sin(t * 0.01) + 1;
  for (int i = 0; i < WarpGridColumns; ++i) {
    for (int j = 0; j < WarpGridRows; ++j) {
      const double dx = i - 20, dy = j - 11;
      const double r = s * std::sqrt(dx * dx + dy * dy) + 20;
      const double sa = std::sin(k * r + t * 0.0001);
      const double ca = std::cos(k * r + t * 0.01);
      // nearbyint rounds halves to the even neighbour in the default mode.
      double u = std::nearbyint((dx * sa - dy * ca) * 130 / r + 320);
      double v = std::nearbyint((dx * ca + dy * sa) * 130 / r + 180);
      SetWarpPoint(i, j, static_cast<std::int32_t>(u), static_cast<std::int32_t>(v));
    }
  }
}

void SceneTitle() {
  EnterLetterbox();
  if (MmxPresent) EndMmx();
  BuildSwirlGrid();
  DrawWarpGrid(TitleBackground);
  if (SceneTicks.load() > 780) {
    std::int32_t n = RandomNumber(8) + 2;
    RampBoxFilter(TitleLogoImage.pixels, TitleLogoSource, n, TitleLogoLevels);
    DrawSprite(FramePtr, 320 + n / 2, 180, 0, 0, TitleLogoImage, 5);
  }
  for (const Wash& wash : Washes)
    if (SceneTicks.load() > wash.after && SceneTicks.load() < wash.before)
      BlendFrames(FramePtr, FramePtr, WhiteFrame, wash.base - 2 * SceneTicks.load(), BandBytes);
  PresentFrame();
}
