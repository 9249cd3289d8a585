// The title: the swirling background, the smeared logo and the white flashes on the beat.
#include <cmath>
#include <cstdint>

#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "display/display.h"
#include "gfx/blend.h"
#include "gfx/mask.h"
#include "gfx/sprite.h"
#include "platform/cpu.h"
#include "platform/random.h"
#include "scenes/scenes.h"
#include "scenes/warp_grid.h"

namespace {

// The white flashes: while after < SceneTicks < before, wash by base - 2 t.
struct Wash {
  std::int32_t after, before, base;
};

constexpr Wash Washes[4] = {{-1, 128, 255}, {780, 908, 1815}, {1175, 1303, 2605}, {1570, 1698, 3395}};

constexpr std::int32_t LogoAfter = 780;  // the blurred logo shows from the tick after

}  // namespace

void SceneTitle() {
  EnterLetterbox();
  if (Cpu.mmx) EndMmx();
  BuildSwirlGrid();
  DrawWarpGrid(TitleBackground);
  if (SceneTicks.load() > LogoAfter) {
    std::int32_t n = RandomNumber(8) + 2;
    RampBoxFilter(TitleLogoImage.pixels, TitleLogoSource, n, TitleLogoLevels);
    DrawSprite(FramePtr, 320 + n / 2, 180, 0, 0, TitleLogoImage, 5);
  }
  for (const Wash& wash : Washes)
    if (SceneTicks.load() > wash.after && SceneTicks.load() < wash.before)
      BlendTowardsWhite(FramePtr, FramePtr, wash.base - 2 * SceneTicks.load(), BandBytes);
  PresentFrame();
}

void ReplayTitle(std::int32_t ticks) {
  // Each frame of the logo smears it by a new random length.
  for (std::int32_t t = LogoAfter + 1; t < ticks; ++t) RandomNumber(8);
}
