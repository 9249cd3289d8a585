// The host's clocks and buffers in exact numbers: the card's 60 Hz refresh
// clock and the audio device's buffer at each mixing rate.
#include <gtest/gtest.h>

#include <chrono>

#include "host/sound_host.h"
#include "host/video_card.h"

namespace {

using std::chrono::nanoseconds;

TEST(CardClock, RefreshesBeginEverySixtiethOfASecondOnTheirFirstNanosecond) {
  struct Case {
    std::int64_t refresh;
    std::int64_t begins;  // nanoseconds since the clock's epoch
  } cases[] = {
      {0, 0},
      {1, 16'666'667},
      {2, 33'333'334},
      {3, 50'000'000},
      {59, 983'333'334},
      {60, 1'000'000'000},
      {216'000'000, 3'600'000'000'000'000},  // a thousand hours on
  };
  for (const Case& c : cases) {
    host::Clock::time_point start = host::RefreshTime(c.refresh);
    EXPECT_EQ(start.time_since_epoch(), nanoseconds(c.begins)) << c.refresh;
    EXPECT_EQ(host::RefreshNumber(start), c.refresh) << c.refresh;
    if (c.refresh > 0) {
      EXPECT_EQ(host::RefreshNumber(start - nanoseconds(1)), c.refresh - 1) << c.refresh;
    }
  }
}

// The power of two nearest to 20 ms of sound: the heard position moves in
// steps of 16 to 23 ms at every rate the setup offers.
TEST(SoundDevice, TheBufferHoldsAbout20MsAtEveryRate) {
  struct Case {
    int rate;
    int frames;
  } cases[] = {{8000, 128}, {11025, 256}, {22050, 512}, {32000, 512}, {44100, 1024}, {48000, 1024}, {96000, 2048}};
  for (const Case& c : cases) EXPECT_EQ(host::DeviceBufferFrames(c.rate), c.frames) << c.rate;
}

}  // namespace
