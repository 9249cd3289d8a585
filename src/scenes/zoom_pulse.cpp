#include "scenes/zoom_pulse.h"

#include <cstdint>

#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "display/display.h"
#include "gfx/blend.h"
#include "gfx/sprite.h"
#include "platform/cpu.h"
#include "scenes/scene_tracks.h"

double TrackX = 0;
double TrackY = 0;
double TrackZ = 0;

void ReplayZoomPulse(const SplineTrack& track, std::int32_t ticks) {
  for (std::int32_t t = 0; t < ticks; ++t) SplineEvaluate(track, t, TrackX, TrackY, TrackZ);
}

void DrawZoomPulse(const Image16& picture, const SplineTrack& track) {
  EnterLetterbox();
  if (Cpu.mmx) EndMmx();
  SplineEvaluate(track, SceneTicks.load(), TrackX, TrackY, TrackZ);
  // The Hermite curve dips below zero between equal keys: a negative size
  // draws nothing and a negative wash changes nothing.
  DrawScaledOnBlack(FramePtr, 320, 180, static_cast<std::int32_t>(TrackX), static_cast<std::int32_t>(TrackY), picture);
  BlendTowardsWhite(FramePtr, FramePtr, static_cast<std::int32_t>(TrackZ), BandBytes);
  PresentFrame();
}
