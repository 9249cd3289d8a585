// The player's transport on the offline host: a seek reaches the frame the
// show's own run draws, a pause holds the clock and the song, places run on
// across scenes.
#include "driver/transport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "assets/frame_clock.h"
#include "display/display.h"
#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/options.h"
#include "driver/player_commands.h"
#include "driver/sequencer.h"
#include "driver/startup.h"
#include "host/host.h"
#include "music/music.h"
#include "platform/keyboard.h"
#include "player/player_keys.h"

std::ostream& operator<<(std::ostream& out, const ShowPlace& p) {
  return out << "{" << p.scene << ", " << p.tick << "}";
}

namespace {

class Transport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(chdir(VYR_BUILD_DIR), 0);
    ConsoleOut = std::fopen("/dev/null", "w");
    StartHost(HostKind::Offline);
    const char* argv[] = {"vyr"};
    SetCommandLine(1, argv);
    RunStartupSteps();
    StartShow();
  }

  // One pass of the main loop and one tick, as the offline show runs.
  static void Pass() {
    RunFramePass();
    OfflineAdvanceFrame();
  }

  static std::vector<std::uint16_t> Shown() {
    const auto* page =
        reinterpret_cast<const std::uint16_t*>(VideoMemory() + std::uint32_t(DisplayStartLine()) * 1280u);
    return std::vector<std::uint16_t>(page, page + 640 * 480);
  }
};

// From the scene's start, frame by frame, the show reaches the same picture
// the pass after a seek draws: also where the credits' portraits smear by
// random lengths and the mushrooms' light has moved.
TEST_F(Transport, ASeekDrawsTheFrameTheRunningShowDraws) {
  const ShowPlace places[] = {{1, 40}, {2, 300}, {4, 90}, {6, 800}};
  for (const ShowPlace& place : places) {
    TransportSeek({place.scene, 0});
    for (std::int32_t t = 0; t <= place.tick; ++t) Pass();
    ASSERT_EQ(TransportPlace().scene, place.scene);
    ASSERT_EQ(TransportPlace().tick, place.tick);
    const std::vector<std::uint16_t> played = Shown();
    TransportSeek({7, 10});  // somewhere else first
    Pass();
    TransportSeek(place);
    EXPECT_TRUE(Shown() != played) << "a seek alone draws nothing";
    RunFramePass();
    EXPECT_EQ(TransportPlace().scene, place.scene);
    EXPECT_EQ(TransportPlace().tick, place.tick);
    EXPECT_TRUE(Shown() == played) << "scene " << place.scene << " tick " << place.tick;
  }
}

// The song is where the offline show has it when it draws that tick: the
// same position and row when the show has played into the place (its cue
// firing on the way) as after a seek straight to it.
TEST_F(Transport, ASeekMovesTheSongToTheTicksTime) {
  const ShowPlace places[] = {{2, 0}, {2, 1}, {3, 200}, {5, 0}, {7, 0}, {8, 0}, {8, 7}};
  for (const ShowPlace& place : places) {
    TransportSeek({place.scene, place.tick - 20});
    for (int t = 0; t <= 20; ++t) Pass();
    ASSERT_EQ(TransportPlace().scene, place.scene);
    ASSERT_EQ(TransportPlace().tick, place.tick);
    const PlayStatus played = SongStatus;
    TransportSeek({1, 0});
    TransportSeek(place);
    PlayStatus sought{};
    ASSERT_TRUE(MusicGetStatus(PlayHandle, &sought));
    EXPECT_EQ(sought.Position, played.Position) << "scene " << place.scene << " tick " << place.tick;
    EXPECT_EQ(sought.Row, played.Row) << "scene " << place.scene << " tick " << place.tick;
  }
}

TEST_F(Transport, PauseHoldsTheClockAndTheSongAndResumeGoesOn) {
  TransportSeek({3, 100});
  RunFramePass();
  TransportPause(true);
  PlayStatus before{}, after{};
  ASSERT_TRUE(MusicGetStatus(PlayHandle, &before));
  for (int i = 0; i < 120; ++i) OfflineAdvanceFrame();
  ASSERT_TRUE(MusicGetStatus(PlayHandle, &after));
  EXPECT_EQ(SceneTicks.load(), 100);
  EXPECT_EQ(after.Position, before.Position);
  EXPECT_EQ(after.Row, before.Row);
  TransportPause(false);
  for (int i = 0; i < 120; ++i) OfflineAdvanceFrame();
  ASSERT_TRUE(MusicGetStatus(PlayHandle, &after));
  EXPECT_EQ(SceneTicks.load(), 220);
  EXPECT_GT(after.Position * 64 + after.Row, before.Position * 64 + before.Row);
}

// The exit report's average is over the frames drawn while the show played:
// the frames a seek or a step draws, with the clock stopped, do not count.
TEST_F(Transport, FramesDrawnBySeeksDoNotCountTowardTheAverage) {
  TransportSeek({2, 0});
  Pass();
  const std::int32_t frames = FramesPresented;
  const std::int32_t ticks = TotalTicks.load();
  TransportPause(true);
  for (int tick = 1; tick <= 50; ++tick) {
    TransportSeek({2, tick});
    Pass();  // draws the place set, with the clock stopped
  }
  EXPECT_EQ(FramesPresented, frames);
  EXPECT_EQ(TotalTicks.load(), ticks);
  TransportPause(false);
  Pass();
  EXPECT_EQ(FramesPresented, frames + 1);
}

// Ticks past a scene's end go on into the next, negative ones back into the
// one before; the show's first frame and the closing's last are the ends.
TEST_F(Transport, PlacesRunOnAcrossScenes) {
  const std::int32_t four = SceneLength(4), seven = SceneLength(7);
  struct Case {
    ShowPlace asked, got;
  } cases[] = {
      {{5, -1}, {4, four - 1}}, {{4, four}, {5, 0}}, {{1, -5}, {1, 0}},        {{8, 5000}, {8, ClosingTicks}},
      {{0, 3}, {1, 3}},         {{9, 0}, {8, 0}},    {{7, seven + 2}, {8, 2}},
  };
  for (const Case& c : cases) {
    const ShowPlace p = ShowPlaceWithin(c.asked);
    EXPECT_EQ(p.scene, c.got.scene) << c.asked.scene << " " << c.asked.tick;
    EXPECT_EQ(p.tick, c.got.tick) << c.asked.scene << " " << c.asked.tick;
  }
}

// The scenes' lengths are the offline show's: its cues fire at these frames.
TEST_F(Transport, TheTimelineIsTheOfflineShows) {
  TransportSeek({1, 0});
  OfflineAdvanceFrame();
  std::int32_t frame = 1;
  int scene = 1;
  while (scene < 3) {
    Pass();
    ++frame;
    if (SceneNumber(SceneProc) != scene) {
      scene = SceneNumber(SceneProc);
      EXPECT_EQ(SceneStartFrame(scene), frame - 1) << "scene " << scene;
    }
  }
}

// The row the song is at in the frame last drawn.
struct SongRow {
  std::uint32_t position, row;
  bool operator==(const SongRow&) const = default;
};

enum class Skip { BarBack, BarForward, PatternBack, PatternForward };

class Seeks : public Transport {
 protected:
  // The place and the row the show draws after the skip from where it stands.
  static ShowPlace Skipped(Skip skip) {
    switch (skip) {
      case Skip::BarBack: TransportSkipBars(-1); break;
      case Skip::BarForward: TransportSkipBars(1); break;
      case Skip::PatternBack: TransportSkipPatterns(-1); break;
      case Skip::PatternForward: TransportSkipPatterns(1); break;
    }
    RunFramePass();
    return TransportPlace();
  }
  static SongRow RowDrawn() { return {SongStatus.Position, SongStatus.Row}; }
  // The row the show sees when it draws the place.
  static SongRow RowAt(ShowPlace place) {
    TransportSeek(place);
    RunFramePass();
    return RowDrawn();
  }
};

std::ostream& operator<<(std::ostream& out, const SongRow& r) {
  return out << "(" << r.position << ", " << r.row << ")";
}

// A bar is 16 rows of the song, a pattern one position of its order list,
// counted from the row drawn; every skip lands on the first frame the show
// draws with its row. Scene 3 and 4 start on rows one tick long (13.0 and
// 17.0), the closing on row 32 of position 68; order 12 has 48 rows, 14 has 64.
TEST_F(Seeks, ASkipLandsOnTheFirstFrameOfTheRowABarOrAPatternAway) {
  const struct Case {
    ShowPlace from;
    Skip skip;
    ShowPlace to;
    SongRow row;
  } cases[] = {
      {{4, 0}, Skip::BarForward, {4, 46}, {17, 16}},
      {{4, 0}, Skip::BarBack, {3, 757}, {15, 56}},  // back over the 8 rows of position 16
      {{4, 0}, Skip::PatternForward, {4, 193}, {18, 0}},
      {{4, 0}, Skip::PatternBack, {3, 781}, {16, 0}},
      {{3, 0}, Skip::BarForward, {3, 47}, {13, 16}},
      {{3, 0}, Skip::BarBack, {2, 1532}, {12, 32}},
      {{3, 0}, Skip::PatternForward, {3, 401}, {14, 0}},
      {{3, 0}, Skip::PatternBack, {2, 1436}, {12, 0}},
      {{3, 781}, Skip::BarForward, {4, 22}, {17, 8}},  // across the cue of scene 4
      {{3, 781}, Skip::BarBack, {3, 733}, {15, 48}},
      {{3, 310}, Skip::PatternForward, {3, 588}, {14, 63}},  // row 100 of 129: the last of 64
      {{8, 0}, Skip::BarForward, {8, 46}, {68, 48}},
      {{8, 0}, Skip::BarBack, {7, 1489}, {68, 16}},
      {{8, 0}, Skip::PatternForward, {8, 193}, {69, 32}},
      {{8, 0}, Skip::PatternBack, {7, 1345}, {67, 32}},
      {{1, 0}, Skip::BarBack, {1, 0}, {0, 0}},  // the show's start is the end
      {{1, 0}, Skip::PatternBack, {1, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    TransportSeek(c.from);
    RunFramePass();
    EXPECT_EQ(Skipped(c.skip), c.to) << "from " << c.from << " skip " << int(c.skip);
    EXPECT_EQ(RowDrawn(), c.row) << "from " << c.from << " skip " << int(c.skip);
    if (c.to.tick > 0) {
      EXPECT_NE(RowAt({c.to.scene, c.to.tick - 1}), c.row) << "to " << c.to << ": not the row's first frame";
    }
  }
}

// From a row's first frame a skip and its opposite come back to the same
// tick; five pattern skips from scene 4's start step five positions, row 0.
TEST_F(Seeks, ASkipAndItsOppositeReturnToTheSameTick) {
  const ShowPlace starts[] = {{4, 0}, {3, 0}, {3, 47}, {5, 0}, {8, 0}, {2, 0}};
  const Skip pairs[][2] = {{Skip::BarBack, Skip::BarForward},
                           {Skip::BarForward, Skip::BarBack},
                           {Skip::PatternBack, Skip::PatternForward},
                           {Skip::PatternForward, Skip::PatternBack}};
  for (const ShowPlace& start : starts) {
    const SongRow row = RowAt(start);
    for (const auto& pair : pairs) {
      TransportSeek(start);
      RunFramePass();
      Skipped(pair[0]);
      EXPECT_EQ(Skipped(pair[1]), start) << "from " << start << " skips " << int(pair[0]) << ", " << int(pair[1]);
      EXPECT_EQ(RowDrawn(), row) << "from " << start;
    }
  }
  TransportSeek({4, 0});
  RunFramePass();
  const std::int32_t ticks[] = {193, 385, 577, 769, 961};
  for (std::uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(Skipped(Skip::PatternForward), (ShowPlace{4, ticks[k]})) << k;
    EXPECT_EQ(RowDrawn(), (SongRow{18 + k, 0})) << k;
  }
}

// A scene loop starts the scene over at its end instead of letting the next cue in.
TEST_F(Transport, ALoopedSceneStartsOverAtItsEnd) {
  TransportSeek({3, SceneLength(3) - 3});
  TransportLoopScene(true);
  for (int i = 0; i < 6; ++i) {
    KeepSceneLoop();
    Pass();
    EXPECT_EQ(TransportPlace().scene, 3);
  }
  EXPECT_LT(TransportPlace().tick, 6);
  TransportLoopScene(false);
}

// The player's keys as the main loop pulls them between passes: served in
// order, each seek only setting the place, which the next pass draws.
class PlayerCommands : public Transport {
 protected:
  void TearDown() override {
    KeyboardControllerReceive(0x81);  // Escape up
    player::ResetPlayerKeys();
    TransportPause(false);
  }
  static void Queue(std::initializer_list<player::PlayerKey> keys) {
    for (const player::PlayerKey& key : keys) player::QueuePlayerKey(key);
  }
};

using player::PlayerAction;

TEST_F(PlayerCommands, KeysAreServedInOrderAndTheNextPassDrawsWhereTheyLead) {
  TransportSeek({1, 0});
  Pass();
  Queue({{PlayerAction::PauseResume}, {PlayerAction::Scene, 3}, {PlayerAction::Step}, {PlayerAction::Step}});
  ServePlayerKeys();
  EXPECT_TRUE(TransportPaused());
  EXPECT_EQ(TransportPlace(), (ShowPlace{3, 2}));
  EXPECT_EQ(LastDrawnPlace(), (ShowPlace{1, 0})) << "keys draw nothing";
  Pass();
  EXPECT_EQ(LastDrawnPlace(), (ShowPlace{3, 2}));
  // Paused, the clock stands after the pass has drawn the place.
  for (int i = 0; i < 10; ++i) OfflineAdvanceFrame();
  EXPECT_EQ(SceneTicks.load(), 2);
}

// Escape ends the show whatever is queued: its arrival drops the queue
// (and every key after it), and while it is held no key is served.
TEST_F(PlayerCommands, EscapeLeavesEveryQueuedKeyUndone) {
  for (const bool keysEnded : {true, false}) {
    player::ResetPlayerKeys();
    TransportSeek({4, 0});
    Pass();
    for (int i = 0; i < 10; ++i) Queue({{PlayerAction::BarForward}});
    KeyboardControllerReceive(0x01);  // Escape down
    if (keysEnded) {
      player::EndPlayerKeys();
      Queue({{PlayerAction::SceneNext}});
    }
    ServePlayerKeys();
    EXPECT_EQ(TransportPlace(), (ShowPlace{4, 0})) << keysEnded;
    EXPECT_TRUE(RunFramePass().ended) << keysEnded;
    KeyboardControllerReceive(0x81);
  }
}

// A burst of R reads the data again once.
TEST_F(PlayerCommands, ABurstOfRReadsTheDataOnce) {
  TransportSeek({2, 40});
  Pass();
  Queue({{PlayerAction::Reload}, {PlayerAction::Reload}, {PlayerAction::SceneNext}, {PlayerAction::Reload}});
  ::testing::internal::CaptureStderr();
  ServePlayerKeys();
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::size_t reads = 0;
  for (std::size_t at = said.find("vyr: read "); at != std::string::npos; at = said.find("vyr: read ", at + 1)) ++reads;
  EXPECT_EQ(reads, 1u) << said;
  EXPECT_EQ(TransportPlace(), (ShowPlace{3, 0}));
}

}  // namespace
