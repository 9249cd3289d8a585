// The closing scene: the last picture out of white, the music fading with it.
#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "display/display.h"
#include "gfx/blend.h"
#include "music/music.h"
#include "platform/cpu.h"
#include "scenes/scenes.h"

namespace {
constexpr int FadedChannels = 24;
}

void SceneClosing() {
  EnterLetterbox();
  if (SceneTicks.load() < 255) {
    // The picture washed white straight into the frame, not copied there first.
    BlendTowardsWhite(FramePtr, ClosingPicture, 255 - SceneTicks.load(), BandBytes);
    // The music fades out with the white; the result is not wanted.
    for (int channel = 0; channel < FadedChannels; ++channel)
      MusicFadeChannel(PlayHandle, channel, (255 - SceneTicks.load()) / 4);
  } else {
    FastCopy(ClosingPicture, FramePtr, BandBytes);
  }
  PresentFrame();
}
