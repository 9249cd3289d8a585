// The credits: the rippling background, the emblem, the three portraits flying through and the white of the mask
// fading at the start.
#include <cstdint>

#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "display/display.h"
#include "gfx/mask.h"
#include "gfx/sprite.h"
#include "platform/cpu.h"
#include "platform/random.h"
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

// Neighbouring windows overlap: at ticks 651 to 749 the first two portraits both show, and each
// draws a random number, in table order.
const PortraitSlot Portraits[3] = {
    {&PortraitSource1, &PortraitImage1, &PortraitTrack1, 250, 750},
    {&PortraitSource2, &PortraitImage2, &PortraitTrack2, 650, 1150},
    {&PortraitSource3, &PortraitImage3, &PortraitTrack3, 1050, 1550},
};

bool PortraitShown(const PortraitSlot& slot, std::int32_t tick) { return tick > slot.after && tick < slot.before; }

// Where the portrait flies at the tick, and the smear's new random length.
std::int32_t MovePortrait(const PortraitSlot& slot, std::int32_t tick) {
  SplineEvaluate(*slot.track, tick, TrackX, TrackY, TrackZ);
  // 2 to 9.
  return RandomNumber(8) + 2;
}

// Smeared sideways by a new random length each frame, coloured by the ramp
// and added onto the frame.
void DrawPortrait(const PortraitSlot& slot) {
  const std::int32_t n = MovePortrait(slot, SceneTicks.load());
  RampBoxFilter(slot.image->pixels, *slot.source, n, PortraitShownPixels);
  DrawSprite(FramePtr, static_cast<std::int32_t>(TrackX) + n / 2, static_cast<std::int32_t>(TrackY), 0, 0, *slot.image,
             5);
}

}  // namespace

void SceneCredits() {
  EnterLetterbox();
  if (Cpu.mmx) EndMmx();
  BuildRippleGrid();
  DrawWarpGrid(CreditsBackground);
  DrawSprite(FramePtr, 320, 180, 0, 0, CreditsEmblem, 2);
  for (const PortraitSlot& slot : Portraits)
    if (PortraitShown(slot, SceneTicks.load())) DrawPortrait(slot);
  if (SceneTicks.load() < 255) MaskFill(FramePtr, CreditsMask, 0xFFFF, 255 - SceneTicks.load(), BandBytes);
  PresentFrame();
}

void ReplayCredits(std::int32_t ticks) {
  // Ticks outside, slots inside, as in SceneCredits: another order would hand the random lengths
  // to different portraits.
  for (std::int32_t t = 0; t < ticks; ++t)
    for (const PortraitSlot& slot : Portraits)
      if (PortraitShown(slot, t)) MovePortrait(slot, t);
}
