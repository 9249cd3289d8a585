// The 3D scenes' frames on the offline host with the build's data: how each
// opens out of white, when the white has gone, and that every pixel of the
// band is drawn anew each frame (the mushroom and landscape scenes do not
// clear it, so their models must cover it; the greetings scene clears it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/display.h"
#include "driver/sequencer.h"
#include "host/host.h"
#include "scene_setup.h"
#include "scenes/scenes.h"

namespace {

constexpr int BandTop = 60;
constexpr int BandRows = 360;
using Band = std::vector<std::uint16_t>;

class Scene3dFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartShowOnce(); }

  // The band as shown after scene's frame of each tick in ticks (rising), with
  // the back buffer's band painted over in fill just before each of them.
  static std::vector<Band> Frames(int scene, SceneProcedure proc, const std::vector<int>& ticks, std::uint16_t fill = 0,
                                  bool paint = false) {
    SwitchToScene(scene);
    std::vector<Band> out;
    for (int t = 0, next = 0; next < static_cast<int>(ticks.size()); ++t) {
      bool wanted = t == ticks[static_cast<std::size_t>(next)];
      // Between frames FramePtr is the top of the back buffer.
      if (wanted && paint) std::fill_n(FramePtr + BandTop * 640, BandRows * 640, fill);
      // The scene alone, without the cues: the song runs on from test to test.
      proc();
      if (wanted) {
        const auto* page = reinterpret_cast<const std::uint16_t*>(VideoMemory() + DisplayStartLine() * 1280u);
        out.emplace_back(page + BandTop * 640, page + (BandTop + BandRows) * 640);
        ++next;
      }
      OfflineAdvanceFrame();
    }
    return out;
  }

  static double WhiteShare(const Band& band) {
    return double(std::count(band.begin(), band.end(), std::uint16_t(0xFFFF))) / double(band.size());
  }
};

struct SceneCase {
  const char* name;
  int scene;
  SceneProcedure proc;
  std::vector<int> looks;  // ticks across the flight and after its last key
  int ticks;               // its frames in the whole show, cue to cue
};
const SceneCase Scenes[] = {{"mushrooms", 4, SceneMushrooms, {200, 1300, 2460}, 2304},
                            {"landscape", 5, SceneLandscape, {300, 2000, 4010}, 2496},
                            {"greetings", 7, SceneGreetings, {300, 1000, 1610}, 1536}};

TEST_F(Scene3dFrames, EachOpensWhiteAndTheWhiteIsGoneAtTick128) {
  for (const SceneCase& c : Scenes) {
    SCOPED_TRACE(c.name);
    std::vector<Band> frames = Frames(c.scene, c.proc, {0, 64, 128});
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(WhiteShare(frames[0]), 1.0);  // the strips included
    EXPECT_LT(WhiteShare(frames[2]), 0.01);
  }
}

TEST_F(Scene3dFrames, EveryPixelOfTheBandIsDrawnEachFrame) {
  for (const SceneCase& c : Scenes) {
    SCOPED_TRACE(c.name);
    std::vector<Band> a = Frames(c.scene, c.proc, c.looks, 0xF81F, true);
    std::vector<Band> b = Frames(c.scene, c.proc, c.looks, 0x07E0, true);
    ASSERT_EQ(a.size(), c.looks.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      std::size_t differ = 0;
      for (std::size_t p = 0; p < a[k].size(); ++p) differ += a[k][p] != b[k][p];
      // A lone pixel can slip between two faces that share an edge (the
      // rasterizer's rule at a vertex row); a gap in the models shows as
      // whole runs of them.
      EXPECT_LE(differ, 4u) << "tick " << c.looks[k];
      EXPECT_LT(WhiteShare(a[k]), 0.05) << "tick " << c.looks[k];  // nothing burnt out
    }
  }
}

// The camera moves through every cut and every shot: no tick of a 3D scene
// shows the frame of the tick before, from its first to its last.
TEST_F(Scene3dFrames, NoTickShowsTheFrameBefore) {
  for (const SceneCase& c : Scenes) {
    SCOPED_TRACE(c.name);
    SwitchToScene(c.scene);
    Band before;
    std::vector<int> held;
    for (int t = 0; t < c.ticks; ++t) {
      c.proc();
      const auto* page = reinterpret_cast<const std::uint16_t*>(VideoMemory() + DisplayStartLine() * 1280u);
      Band band(page + BandTop * 640, page + (BandTop + BandRows) * 640);
      if (band == before) held.push_back(t);
      before = std::move(band);
      OfflineAdvanceFrame();
    }
    EXPECT_TRUE(held.empty()) << held.size() << " ticks show the frame before, the first " << held.front();
  }
}

// The greetings play over the loudest music of the show: the stage round the
// panels is lit in their colours, from each card's first frame (the ticks
// just after the cuts to the second, third and fourth panels) to the last.
TEST_F(Scene3dFrames, TheGreetingsStageIsLitFromEachCardsFirstFrame) {
  const std::vector<int> ticks = {200, 390, 770, 1000, 1160, 1400, 1530};
  std::vector<Band> frames = Frames(7, SceneGreetings, ticks);
  ASSERT_EQ(frames.size(), ticks.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    std::size_t dark = 0;
    for (std::uint16_t p : frames[k]) {
      // Luma of the pixel's 8-bit channels.
      const int r = (p >> 11) * 255 / 31, g = ((p >> 5) & 63) * 255 / 63, b = (p & 31) * 255 / 31;
      dark += 299 * r + 587 * g + 114 * b < 16 * 1000;
    }
    EXPECT_LE(double(dark) / double(frames[k].size()), 0.3) << "tick " << ticks[k];
  }
}

}  // namespace
