// The sequencer's cues: each scene switched once at its place in the song, whatever the song skips or repeats.
#include <gtest/gtest.h>

#include "assets/frame_clock.h"
#include "driver/sequencer.h"

namespace {

PlayStatus At(std::uint32_t position, std::uint32_t row) { return PlayStatus{position, position, row, 0, 0}; }

class Sequencer : public ::testing::Test {
 protected:
  void SetUp() override { ResetSequencer(); }
  // Feeds the status; returns the scene that would draw and whether
  // SceneTicks was reset by a cue.
  SceneProcedure Feed(std::uint32_t position, std::uint32_t row) {
    // A marker value: a firing cue sets the clock to 0, so reading 1000 afterwards shows that this
    // feed restarted nothing.
    SceneTicks.store(1000);
    TestCues(At(position, row));
    return SceneProc;
  }
};

TEST_F(Sequencer, EachCueSwitchesItsSceneOnceAndRestartsSceneTime) {
  EXPECT_EQ(SceneProc, &SceneZoomLogo);
  EXPECT_EQ(Feed(4, 63), &SceneZoomLogo);
  EXPECT_EQ(Feed(5, 0), &SceneCredits);
  EXPECT_EQ(SceneTicks.load(), 0);
  // Row 5 still fires the cue, so a cue's row is a minimum, not an exact match.
  EXPECT_EQ(Feed(13, 5), &SceneZoomPicture);
  EXPECT_EQ(Feed(17, 0), &SceneMushrooms);
  EXPECT_EQ(Feed(29, 0), &SceneLandscape);
  EXPECT_EQ(Feed(49, 0), &SceneTitle);
  EXPECT_EQ(Feed(60, 31), &SceneTitle);  // the greetings wait for row 32
  EXPECT_EQ(SceneTicks.load(), 1000);
  EXPECT_EQ(Feed(60, 32), &SceneGreetings);
  EXPECT_EQ(SceneTicks.load(), 0);
  EXPECT_EQ(Feed(68, 0), &SceneGreetings);
  EXPECT_EQ(Feed(68, 40), &SceneClosing);
  EXPECT_EQ(SceneTicks.load(), 0);
}

TEST_F(Sequencer, AFiredCueNeverFiresAgainWhenTheSongLoops) {
  // Row 32 is late enough for the cues at 60 and 68 too, so one pass fires all seven.
  for (std::uint32_t position : {5u, 13u, 17u, 29u, 49u, 60u, 68u}) Feed(position, 32);
  ASSERT_EQ(SceneProc, &SceneClosing);
  // The song starts over: no earlier scene comes back, time runs on.
  for (std::uint32_t position : {0u, 5u, 13u, 17u, 29u, 49u, 60u, 68u}) {
    EXPECT_EQ(Feed(position, 40), &SceneClosing) << position;
    EXPECT_EQ(SceneTicks.load(), 1000);
  }
}

TEST_F(Sequencer, LeavingPosition60BeforeRow32SkipsTheGreetings) {
  Feed(49, 0);
  Feed(60, 0);
  Feed(60, 31);
  // Positions must match exactly: 61 does not make up for the missed 60.
  EXPECT_EQ(Feed(61, 0), &SceneTitle);
  EXPECT_EQ(Feed(68, 31), &SceneTitle);
  EXPECT_EQ(Feed(68, 32), &SceneClosing);
  // CueFired counts from 0 in song order: 5 is position 60, 6 is position 68.
  EXPECT_EQ(CueFired[5], 0);
  EXPECT_EQ(CueFired[6], 1);
}

TEST_F(Sequencer, APositionTheSongSkipsLeavesThePreviousSceneRunning) {
  Feed(5, 0);
  Feed(12, 63);
  EXPECT_EQ(Feed(14, 0), &SceneCredits);  // position 13 never reported
  EXPECT_EQ(Feed(17, 0), &SceneMushrooms);
  EXPECT_EQ(CueFired[1], 0);
}

}  // namespace
