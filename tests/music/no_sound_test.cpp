// Without a sound card the show still keeps time: the "No sound" device runs
// the timer and the song at real speed, silently.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "assets/frame_clock.h"
#include "host/host.h"
#include "host/sound_host.h"
#include "music/music.h"

namespace {

TEST(NoSound, TimerAndSongRunInRealTimeWithoutADevice) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);  // no sound card to be found
  StartHost(HostKind::Window);
  EXPECT_TRUE(host::SoundDeviceNames().empty());
  ASSERT_TRUE(MusicStartup());
  ASSERT_TRUE(MusicInit());
  TotalTicks.store(0);
  ASSERT_TRUE(MusicSetTimer(60000, false, OnTick, nullptr, nullptr));
  ASSERT_TRUE(MusicStartBackground(0));
  MusicModule module = MusicLoadModule(VYR_BUILD_DIR "/system.xm");
  ASSERT_NE(module, nullptr);
  MusicPlayHandle play = MusicPlayModule(module, true);
  ASSERT_NE(play, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  PlayStatus status{};
  ASSERT_TRUE(MusicGetStatus(play, &status));
  // About 36 ticks and 11 rows (3 ticks of 2.5/150 s each, some 4) have passed.
  EXPECT_GE(TotalTicks.load(), 20);
  EXPECT_GE(status.Row, 4u);
  EXPECT_TRUE(MusicStopModule(play));
  EXPECT_TRUE(MusicFreeModule(module));
  EXPECT_TRUE(MusicStopBackground());
  EXPECT_TRUE(MusicClose());
  std::int32_t after = TotalTicks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(TotalTicks.load(), after);  // the timer stops with the kit
  StartHost(HostKind::Offline);
}

}  // namespace
