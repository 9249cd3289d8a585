#include <cmath>
#include <cstdint>

#include "display/display.h"
#include "driver/assets.h"
#include "driver/frame_clock.h"
#include "gfx/mask.h"
#include "gfx/sprite.h"
#include "host/random.h"
#include "platform/cpu.h"
#include "scenes/scene_tracks.h"
#include "scenes/scenes.h"
#include "scenes/warp_grid.h"

namespace {

struct PortraitSlot {
  const Mask8* source;
  Image16* image;
  const SplineTrack* track;
  std::int32_t after, before;  // drawn while after < SceneTicks < before
};

const PortraitSlot Portraits[3] = {
    {&PortraitSource1, &PortraitImage1, &PortraitTrack1, 250, 750},
    {&PortraitSource2, &PortraitImage2, &PortraitTrack2, 650, 1150},
    {&PortraitSource3, &PortraitImage3, &PortraitTrack3, 1050, 1550},
};

// Smeared sideways by a new random length each frame, coloured by the ramp
// and added onto the frame.
void DrawPortrait(const PortraitSlot& slot) {
  SplineEvaluate(*slot.track, SceneTicks.load(), TrackX, TrackY, TrackZ);
  std::int32_t n = RandomNumber(8) + 2;
  RampBoxFilter(slot.image->pixels, *slot.source, n, PortraitShownPixels);
  DrawSprite(FramePtr, static_cast<std::int32_t>(TrackX) + n / 2, static_cast<std::int32_t>(TrackY), 0, 0,
             *slot.image, 5);
}

}  // namespace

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

void SceneCredits() {
  EnterLetterbox();
  if (MmxPresent) EndMmx();
  BuildRippleGrid();
  DrawWarpGrid(CreditsBackground);
  DrawSprite(FramePtr, 320, 180, 0, 0, CreditsEmblem, 2);
  for (const PortraitSlot& slot : Portraits)
    if (SceneTicks.load() > slot.after && SceneTicks.load() < slot.before) DrawPortrait(slot);
  if (SceneTicks.load() < 255) MaskFill(FramePtr, CreditsMask, 0xFFFF, 255 - SceneTicks.load(), BandBytes);
  PresentFrame();
}
