// The listener's volume and mute scale what the device plays, exactly.
#include "player/listening_volume.h"

#include "host/sound_host.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "player/player_keys.h"

namespace {

// The odd and extreme samples show the truncation: at 50 percent 9 and -9 become 4 and -4, where
// rounding down would give -5, and at 10 percent -32768 becomes -3276, not -3277.
TEST(ListeningVolume, ScalesEachSampleTowardZero) {
  const std::vector<std::int16_t> in = {32767, -32768, 1000, -1000, 9, -9, 0};
  const struct {
    int percent;
    bool muted;
    std::vector<std::int16_t> out;
  } cases[] = {
      {100, false, in},
      {50, false, {16383, -16384, 500, -500, 4, -4, 0}},
      {10, false, {3276, -3276, 100, -100, 0, 0, 0}},
      {0, false, {0, 0, 0, 0, 0, 0, 0}},
      {100, true, {0, 0, 0, 0, 0, 0, 0}},
      {150, false, in},  // never louder than the mix
      {-5, false, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Scaling works in place, so each row needs a fresh copy of the input.
    std::vector<std::int16_t> samples = in;
    SetListeningVolume(c.percent);
    SetMuted(c.muted);
    // The level is read after both setters have run, so the muted row gives silence even at 100
    // percent.
    host::ScaleToLevel(samples.data(), samples.size(), host::OutputLevel());
    EXPECT_EQ(samples, c.out) << c.percent << "% muted " << c.muted;
  }
  // Volume and mute outlive the test, so both are put back for whatever runs next in this process.
  SetMuted(false);
  SetListeningVolume(FullVolume);
}

TEST(ListeningVolume, PlusMinusAndMAreThePlayersVolumeKeys) {
  const struct {
    int keycode;
    unsigned modifiers;
    player::PlayerAction action;
  } cases[] = {
      {SDLK_PLUS, 0, player::PlayerAction::VolumeUp},       {SDLK_EQUALS, KMOD_SHIFT, player::PlayerAction::VolumeUp},
      {SDLK_KP_PLUS, 0, player::PlayerAction::VolumeUp},    {SDLK_MINUS, 0, player::PlayerAction::VolumeDown},
      {SDLK_KP_MINUS, 0, player::PlayerAction::VolumeDown}, {SDLK_m, 0, player::PlayerAction::Mute},
      {SDLK_m, KMOD_ALT, player::PlayerAction::None},
  };
  // The last row needs the modifiers passed on: M alone mutes, but with Alt it gives None.
  for (const auto& c : cases) EXPECT_EQ(player::PlayerKeyFor(c.keycode, c.modifiers).action, c.action) << c.keycode;
}

}  // namespace
