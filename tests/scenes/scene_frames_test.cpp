// Frames of the 2D scenes at the ticks where their protocol changes, drawn
// with pictures the tests fill themselves (the emblem cleared, so that only
// what a test puts in shows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "display/display.h"
#include "driver/sequencer.h"
#include "gfx/blend.h"
#include "gfx/colour_tables.h"
#include "gfx/sprite.h"
#include "host/sound_host.h"
#include "music/music.h"
#include "scene_setup.h"
#include "scenes/scene_tracks.h"
#include "scenes/scenes.h"
#include "scenes/warp_grid.h"

namespace {

// Counts pixels, not bytes: BlendFrames takes bytes, so it is handed Band * 2, which is 460800.
constexpr std::uint32_t Band = 640 * 360;

bool All(const std::vector<std::uint16_t>& band, std::uint16_t value) {
  return std::all_of(band.begin(), band.end(), [value](std::uint16_t p) { return p == value; });
}

// The smallest box around the band's pixels that are not black.
struct Box {
  // Starts inside out, so the first lit pixel sets all four sides: one at (5, 7) gives left =
  // right = 5 and top = bottom = 7. A band with nothing lit keeps right below left, and its height
  // comes out as -1 - 360 + 1 = -360, which fails the size checks.
  int left = 640, right = -1, top = 360, bottom = -1;
};
Box LitBox(const std::vector<std::uint16_t>& band) {
  Box b;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x)
      if (band[static_cast<std::size_t>(y) * 640 + x] != 0) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
  return b;
}

class SceneFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartShowOnce(); }
  void SetUp() override {
    // These pictures are globals that outlive a test, so what one test fills must be blanked
    // before the next. OmPicture and ClosingPicture are not reset here; the tests that draw them
    // fill them first.
    std::fill(LogoPicture.pixels, LogoPicture.pixels + Band, 0);
    std::fill(CreditsBackground, CreditsBackground + Band, 0);
    // Level 0 is at or below 255 - tick for every wiped tick, so with this mask the wipe whitens
    // the whole band unless a test grades the levels.
    std::fill(CreditsMask, CreditsMask + Band, 0);
    std::fill(TitleBackground, TitleBackground + Band, 0);
    std::fill(TitleLogoSource, TitleLogoSource + TitleLogoLevels, 0);
    std::fill(CreditsEmblem.pixels, CreditsEmblem.pixels + EmblemPixels, 0);
    // A source of one flat level must turn its whole scratch image into the single value
    // RampTable[level].
    for (int k = 0; k < 3; ++k) std::fill(PortraitSources[k], PortraitSources[k] + PortraitLevels, PortraitLevel[k]);
  }
  // Each portrait's source at a level of its own, so that a slot reading
  // another's source shows in its scratch image.
  static constexpr std::uint8_t PortraitLevel[3] = {255, 180, 100};
  // Initialised with the fixture object, which gtest builds after SetUpTestSuite, so the show has
  // already started when these are read.
  const Mask8 PortraitSources[3] = {PortraitSource1, PortraitSource2, PortraitSource3};
};

TEST_F(SceneFrames, ZoomLogoIsBlackBeforeItsFlashThenThePictureWhole) {
  FillPattern(LogoPicture.pixels, Band, 1);
  EXPECT_TRUE(All(DrawAt(SceneZoomLogo, 100), 0));       // negative size and wash: nothing
  EXPECT_TRUE(All(DrawAt(SceneZoomLogo, 200), 0xFFFF));  // 100 % under a full flash
  std::vector<std::uint16_t> still = DrawAt(SceneZoomLogo, 300);
  EXPECT_TRUE(std::equal(still.begin(), still.end(), LogoPicture.pixels));
}

TEST_F(SceneFrames, ZoomLogoPastItsLastKeyHoldsTheLastSizeAndWash) {
  FillPattern(LogoPicture.pixels, Band, 2);
  DrawAt(SceneZoomLogo, 1049);
  // Compared exactly below: past the last key the scene must leave both globals as they are, so
  // even a rounding difference counts as a failure.
  const double x = TrackX, z = TrackZ;
  EXPECT_TRUE(All(DrawAt(SceneZoomLogo, 1400), 0xFFFF));
  EXPECT_EQ(TrackX, x);
  EXPECT_EQ(TrackZ, z);
}

// The picture scaled by the track's truncated size in percent, centred on
// black, then washed by the truncated third value.
TEST_F(SceneFrames, ZoomScenesDrawTheirOwnPictureAtTheirTracksSizeAndWash) {
  FillPattern(LogoPicture.pixels, Band, 4);
  FillPattern(OmPicture.pixels, Band, 5);
  const struct Case {
    const char* name;
    SceneProcedure scene;
    const Image16* picture;
    std::int32_t tick, percent, wash;
  } cases[] = {
      {"logo", SceneZoomLogo, &LogoPicture, 585, 128, 143},  // 128.125 %, 143.4375
      {"om", SceneZoomPicture, &OmPicture, 0, 120, 255},
      {"om", SceneZoomPicture, &OmPicture, 50, 100, 0},
      {"om", SceneZoomPicture, &OmPicture, 420, 134, 174},  // 134.28 %, 174.80
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> expected(Band, 0);
    // The expected buffer has 360 rows only, so the global height is lowered while the sprite is
    // drawn into it and put back before the scene itself runs.
    ScreenHeight = 360;
    DrawSprite(expected.data(), 320, 180, c.percent, c.percent, *c.picture, 7);
    ScreenHeight = 480;
    // Blended in place after the sprite, because the wash also covers the black around the
    // picture. At 255 everything turns white, so the om case at tick 0 proves the wash but cannot
    // show a wrong size.
    BlendFrames(expected.data(), expected.data(), WhiteFrame, c.wash, Band * 2);
    EXPECT_TRUE(DrawAt(c.scene, c.tick) == expected) << c.name << " at " << c.tick;
  }
}

TEST_F(SceneFrames, CreditsWipeIsWhiteAtItsStartAndGoneAtTick255) {
  EXPECT_TRUE(All(DrawAt(SceneCredits, 0), 0xFFFF));
  EXPECT_TRUE(All(DrawAt(SceneCredits, 254), 0xFFFF));  // level 0 is white to the last wiped tick
  std::vector<std::uint16_t> after = DrawAt(SceneCredits, 255);
  EXPECT_EQ(std::count(after.begin(), after.end(), 0xFFFF), 0);
}

TEST_F(SceneFrames, CreditsWipeWhitensTheMaskLevelsAtOrBelow255MinusTheTick) {
  // The cast wraps the rising values at 256, so the levels repeat across the band: k = 200 gives
  // 1400 / 5 = 280, stored as 24.
  for (std::uint32_t k = 0; k < Band; ++k) CreditsMask[k] = static_cast<std::uint8_t>(k * 7 / 5);
  for (std::int32_t tick : {0, 1, 128, 254}) {
    std::vector<std::uint16_t> band = DrawAt(SceneCredits, tick);
    // At tick 0 this counts the whole band, at tick 128 the levels 0 to 127. Only the number of
    // white pixels is matched, not where they lie.
    auto levels = std::count_if(CreditsMask, CreditsMask + Band, [tick](std::uint8_t l) { return l <= 255 - tick; });
    EXPECT_EQ(std::count(band.begin(), band.end(), 0xFFFF), levels) << tick;
  }
}

TEST_F(SceneFrames, PortraitsAreDrawnInsideTheirWindowsOnly) {
  // The ticks sit on both sides of each change. Portrait 1 shows from 251 to 749, portrait 2 from
  // 651 to 1149 and portrait 3 from 1051 to 1549, so two are up together from 651 to 749 and from
  // 1051 to 1149.
  struct Case {
    std::int32_t tick;
    bool drawn[3];
  } cases[] = {
      {250, {false, false, false}}, {251, {true, false, false}},  {650, {true, false, false}},
      {651, {true, true, false}},   {749, {true, true, false}},   {750, {false, true, false}},
      {1050, {false, true, false}}, {1051, {false, true, true}},  {1149, {false, true, true}},
      {1150, {false, false, true}}, {1549, {false, false, true}}, {1550, {false, false, false}},
  };
  Image16* images[3] = {&PortraitImage1, &PortraitImage2, &PortraitImage3};
  for (const Case& c : cases) {
    // A drawn portrait has its scratch image refilled from its own source's levels.
    for (Image16* image : images) std::fill(image->pixels, image->pixels + PortraitShownPixels, 0x1234);
    // The returned band is not needed: an image still holding 0x1234 afterwards was not refilled
    // by this frame.
    DrawAt(SceneCredits, c.tick);
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t ramp = RampTable[PortraitLevel[k]];
      const bool whole = std::all_of(images[k]->pixels, images[k]->pixels + PortraitShownPixels,
                                     [ramp](std::uint16_t p) { return p == ramp; });
      EXPECT_EQ(whole, c.drawn[k]) << "tick " << c.tick << " portrait " << k + 1;
    }
  }
}

TEST_F(SceneFrames, PortraitIsAddedAtItsTrackPoint) {
  // At tick 400 portrait 1 holds the centre: a 230 x 126 box added onto black,
  // shifted right by half its blur.
  std::vector<std::uint16_t> band = DrawAt(SceneCredits, 400);
  const auto [left, right, top, bottom] = LitBox(band);
  // Only columns are shifted, so the rows are exact: 117 to 242. Unshifted, the box would start at
  // column 320 - 115 = 205; a shift of 1 to 4 puts its left side at 206 to 209.
  EXPECT_EQ(bottom - top + 1, 126);
  EXPECT_EQ(top, 180 - 63);
  EXPECT_GE(left, 320 - 115 + 1);  // n div 2 is 1 to 4
  EXPECT_LE(left, 320 - 115 + 4);
  EXPECT_LE(right - left + 1, 230);
}

// One grid point at one tick: WarpGrid[i][j] must hold the picture point (u, v) after build has
// run.
struct GridCase {
  void (*build)();
  std::int32_t tick;
  int i, j;
  std::int32_t u, v;
};

TEST_F(SceneFrames, WarpGridPoints) {
  const auto R = BuildRippleGrid;
  const auto S = BuildSwirlGrid;
  const GridCase cases[] = {
      {R, 0, 0, 0, 0, 20},        {R, 0, 1, 0, 0, 19},        {R, 0, 20, 11, 304, 160},   {R, 0, 40, 23, 611, 359},
      {R, 0, 7, 3, 83, 65},       {R, 157, 0, 0, 26, 0},      {R, 157, 20, 11, 321, 195}, {R, 157, 33, 17, 535, 255},
      {R, 157, 40, 23, 639, 359}, {R, 600, 20, 11, 347, 180}, {R, 600, 40, 23, 639, 351}, {R, 600, 7, 3, 133, 29},
      {S, 0, 20, 11, 320, 180},   {S, 0, 0, 0, 353, 119},     {S, 0, 40, 0, 353, 241},    {S, 0, 40, 23, 284, 240},
      {S, 0, 21, 11, 320, 186},   {S, 157, 0, 0, 295, 187},   {S, 157, 40, 0, 328, 155},  {S, 157, 33, 17, 336, 175},
      {S, 600, 0, 0, 295, 89},    {S, 600, 40, 0, 410, 208},  {S, 600, 40, 23, 342, 273}, {S, 600, 21, 11, 323, 186},
  };
  for (const GridCase& c : cases) {
    // The builders read the time from SceneTicks, so it has to be stored before the call; the
    // result lands in the shared WarpGrid.
    SceneTicks.store(c.tick);
    c.build();
    const char* name = c.build == R ? "ripple " : "swirl ";
    EXPECT_EQ(WarpGrid[c.i][c.j].u, c.u) << name << c.tick << " [" << c.i << "][" << c.j << "]";
    EXPECT_EQ(WarpGrid[c.i][c.j].v, c.v) << name << c.tick << " [" << c.i << "][" << c.j << "]";
  }
}

TEST_F(SceneFrames, RippleGridStaysInsideThePicture) {
  // Samples every seventh tick, 0 to 1995. The limits are the last column and row of a 640 x 360
  // picture.
  for (std::int32_t tick = 0; tick < 2000; tick += 7) {
    SceneTicks.store(tick);
    BuildRippleGrid();
    for (auto& column : WarpGrid)
      for (const WarpPoint& p : column) {
        ASSERT_TRUE(p.u >= 0 && p.u <= 639 && p.v >= 0 && p.v <= 359) << tick;
      }
  }
}

TEST_F(SceneFrames, TitleWashesAndLogoFollowTheirTicks) {
  std::fill(TitleLogoSource, TitleLogoSource + TitleLogoLevels, 200);
  // Each wash loses 2 a tick: 255 - 2 * 127 = 1 at tick 127, then none. The later ones count from
  // 780, 1175 and 1570 and first show one tick after, at 253, so 907 still has 1 and 908 has none.
  struct Case {
    std::int32_t tick;
    bool logo;
    std::int32_t wash;  // -1: none
  } cases[] = {
      {0, false, 255}, {127, false, 1}, {128, false, -1},  {780, false, -1}, {781, true, 253},
      {907, true, 1},  {908, true, -1}, {1176, true, 253}, {1303, true, -1}, {1571, true, 253},
  };
  for (const Case& c : cases) {
    std::fill(TitleLogoImage.pixels, TitleLogoImage.pixels + TitleLogoLevels, 0x1234);
    std::vector<std::uint16_t> band = DrawAt(SceneTitle, c.tick);
    // The source is flat, so the first pixel speaks for the whole image; 0x1234 left there means
    // the logo was not drawn.
    EXPECT_EQ(TitleLogoImage.pixels[0] == RampTable[200], c.logo) << c.tick;
    // A corner of the band, away from the logo, shows the wash over the black background.
    EXPECT_EQ(band[0], c.wash < 0 ? 0 : WashOfBlack(c.wash)) << c.tick;
  }
}

TEST_F(SceneFrames, TitleLogoIsCentredAndShakenRightByHalfItsBlur) {
  std::fill(TitleLogoSource, TitleLogoSource + TitleLogoLevels, 200);
  std::vector<std::uint16_t> band = DrawAt(SceneTitle, 1000);  // no wash then
  const auto [left, right, top, bottom] = LitBox(band);
  // The logo is 512 x 125, so it covers rows 118 to 242, and its left side moves from column 64 to
  // between 65 and 68.
  EXPECT_EQ(top, 180 - 62);
  EXPECT_EQ(bottom - top + 1, 125);
  EXPECT_GE(left, 320 + 1 - 256);  // n div 2 is 1 to 4
  EXPECT_LE(left, 320 + 4 - 256);
  EXPECT_EQ(right - left + 1, 512);
}

TEST_F(SceneFrames, ClosingFadesPictureAndMusicTogether) {
  FillPattern(ClosingPicture, Band, 3);
  std::vector<std::uint16_t> expected(ClosingPicture, ClosingPicture + Band);
  // The white at tick 128 is 255 - 128 = 127; the volume level expected with it is 31, which is
  // 127 / 4 truncated, as 63 is 255 / 4.
  BlendFrames(expected.data(), expected.data(), WhiteFrame, 127, Band * 2);
  // Compare with the volumes the same levels give when set here.
  auto volumeAtLevel = [](int level) {
    // Reads the setting back from the host, so the test need not repeat how a level becomes a
    // volume.
    MusicFadeChannel(PlayHandle, 0, level);
    return host::ChannelVolumeSetting(0);
  };
  const double full = volumeAtLevel(63), level31 = volumeAtLevel(31), level40 = volumeAtLevel(40);
  // If a neighbouring level gave the same volume, the check against level31 could not tell a fade
  // that is one level off.
  ASSERT_NE(volumeAtLevel(30), level31);
  ASSERT_NE(volumeAtLevel(32), level31);

  EXPECT_EQ(DrawAt(SceneClosing, 128), expected);
  for (int channel = 0; channel < 20; ++channel) EXPECT_EQ(host::ChannelVolumeSetting(channel), level31) << channel;

  // Going back to tick 0 must restore full volume, which shows that the level follows the tick and
  // not the frame drawn before.
  EXPECT_TRUE(All(DrawAt(SceneClosing, 0), 0xFFFF));
  EXPECT_EQ(host::ChannelVolumeSetting(19), full);

  for (std::int32_t tick : {255, 300}) {
    // Plants a level the scene would not set at these ticks, so any fade call would show as a
    // changed volume.
    MusicFadeChannel(PlayHandle, 0, 40);
    std::vector<std::uint16_t> plain = DrawAt(SceneClosing, tick);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), ClosingPicture)) << tick;
    EXPECT_EQ(host::ChannelVolumeSetting(0), level40) << tick;  // no fade call after tick 254
  }
}

}  // namespace
