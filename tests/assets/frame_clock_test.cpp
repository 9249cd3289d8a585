// The frame clock shared with the timer thread, and the exit report's frame rate.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "assets/frame_clock.h"
#include "driver/exit_report.h"

namespace {

// A ticking thread against the driver's resets: no tick is lost, and no reset
// is undone by an increment that read the counter before it.
TEST(FrameClock, ResetsAndTicksFromAnotherThreadNeverLoseEachOther) {
  TotalTicks.store(0);
  SceneTicks.store(0);
  constexpr int Ticks = 300000;
  std::atomic<bool> go{false};
  std::thread timer([&] {
    while (!go.load()) {
    }
    for (int i = 0; i < Ticks; ++i) OnTick();
  });
  go.store(true);
  std::int32_t totalAtReset = 0;
  for (int i = 0; i < 2000; ++i) {
    totalAtReset = TotalTicks.load();
    SceneTicks.store(0);  // a scene switch
    // Since the reset, the scene clock cannot be ahead of the total clock but
    // for the one tick that had counted the total and not yet the scene.
    ASSERT_LE(SceneTicks.load(), TotalTicks.load() - totalAtReset + 1);
  }
  timer.join();
  EXPECT_EQ(TotalTicks.load(), Ticks);
  EXPECT_LE(SceneTicks.load(), Ticks - totalAtReset + 1);
}

// A frame is drawn at one tick: what the timer counts meanwhile shows at the
// frame's end, and a ticking thread against many frames loses no tick.
TEST(FrameClock, TicksDuringAFrameCountAtItsEndAndNoneIsLost) {
  TotalTicks.store(0);
  SceneTicks.store(0);
  BeginFrameTicks();
  OnTick();
  OnTick();
  EXPECT_EQ(SceneTicks.load(), 0);
  EndFrameTicks();
  EXPECT_EQ(SceneTicks.load(), 2);
  EXPECT_EQ(TotalTicks.load(), 2);

  constexpr int Ticks = 300000;
  std::atomic<bool> done{false};
  std::thread timer([&] {
    for (int i = 0; i < Ticks; ++i) OnTick();
    done.store(true);
  });
  while (!done.load()) {
    BeginFrameTicks();
    const std::int32_t tick = SceneTicks.load();
    ASSERT_EQ(SceneTicks.load(), tick);  // still the frame's tick
    EndFrameTicks();
  }
  timer.join();
  EndFrameTicks();
  EXPECT_EQ(TotalTicks.load(), Ticks + 2);
  EXPECT_EQ(SceneTicks.load(), Ticks + 2);
}

TEST(ExitReport, AverageIsFramesTimesSixtyOverTicksWithTwoDecimals) {
  struct Case {
    std::int32_t frames, ticks;
    const char* text;
  } cases[] = {
      {1800, 3600, "30.00"},
      {0, 0, "0.00"},
      {5, 0, "0.00"},
      {2056, 3600, "34.27"},
      {1, 3, "20.00"},
      {7, 60, "7.00"},
      // The product is the counters' 32 bits, wrapped past 2^31 / 60 frames.
      {35791394, 60, "35791394.00"},
      {35791395, 60, "-35791393.27"},
      {2147483647, 1, "-60.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(AverageFrameRate(c.frames, c.ticks), c.text) << c.frames << "/" << c.ticks;
}

}  // namespace
