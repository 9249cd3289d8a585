// LoadAssets with no data at hand: every buffer exists, the white frame is
// white, and the 2D tracks follow their keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "archive/memory_stream.h"
#include "driver/assets.h"
#include "gfx/colour_tables.h"

namespace fs = std::filesystem;

namespace {

// Checks the global images and tracks that LoadAssets leaves behind when it runs in an empty
// folder. The suite loads once, after the stream buffer and colour tables are set up, and the
// tests only read the results. The process id in the folder's name keeps parallel runs apart, and
// the old working folder is restored before the temporary one is removed.
class Assets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::path dir = fs::temp_directory_path() / ("vyr-assets-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path here = fs::current_path();
    fs::current_path(dir);
    AllocateStreamBuffer();
    InitColourTables();
    LoadAssets();
    fs::current_path(here);
    fs::remove_all(dir);
  }
};

struct TrackCase {
  std::int32_t tick;
  double x, y, z;
  double within;  // 0: exact
};

void ExpectTrack(const SplineTrack& track, const TrackCase& c) {
  // No case expects -999, so a coordinate that SplineEvaluate leaves unwritten fails the check.
  double x = -999, y = -999, z = -999;
  SplineEvaluate(track, c.tick, x, y, z);
  if (c.within == 0) {
    EXPECT_EQ(x, c.x) << c.tick;
    EXPECT_EQ(y, c.y) << c.tick;
    EXPECT_EQ(z, c.z) << c.tick;
  } else {
    EXPECT_NEAR(x, c.x, c.within) << c.tick;
    EXPECT_NEAR(y, c.y, c.within) << c.tick;
    EXPECT_NEAR(z, c.z, c.within) << c.tick;
  }
}

TEST_F(Assets, WhiteFrameIsWhiteAndScratchImagesHaveTheirShownSizes) {
  EXPECT_TRUE(std::all_of(WhiteFrame, WhiteFrame + BandPixels, [](std::uint16_t p) { return p == 0xFFFF; }));
  for (const Image16* image : {&PortraitImage1, &PortraitImage2, &PortraitImage3}) {
    EXPECT_EQ(image->width, 230);
    EXPECT_EQ(image->height, 126);
  }
  EXPECT_EQ(TitleLogoImage.width, 512);
  EXPECT_EQ(TitleLogoImage.height, 125);
  EXPECT_EQ(CreditsEmblem.width, 340);
  EXPECT_EQ(UpStrip.height, 20);
}

TEST_F(Assets, LogoTrackPopsInAtTick200) {
  // The values fit a cubic whose tangent at a key is half the difference between its neighbours.
  // Tick 225 is midway between two keys at 100, with 0 before them and 100 after: the tangents are
  // 50 and 0, giving 100 + 50 / 8 = 106.25.
  const TrackCase cases[] = {
      {0, 0, 0, 0, 0},
      {100, -6.28, -6.28, -16.02, 0.005},  // the curve dips below zero: no logo, no flash
      {200, 100, 100, 255, 0},
      {225, 106.25, 106.25, 143.4375, 0},
      {585, 128.125, 128.125, 143.4375, 0},  // drawn at 128 %
  };
  for (const TrackCase& c : cases) ExpectTrack(LogoTrack, c);
  double x = -1, y = -1, z = -1;
  SplineEvaluate(LogoTrack, 1050, x, y, z);  // past the last key: nothing written
  EXPECT_EQ(x, -1);
}

// These ticks fall on keys, which the curve passes through, so the comparison can be exact. The
// resting point 320, 180 is the middle of a 640 by 360 band; the third portrait rests at 315.
TEST_F(Assets, PortraitTracksRunFromOutsideToTheCentreAndOut) {
  ExpectTrack(PortraitTrack1, {250, -200, -20, 0, 0});
  ExpectTrack(PortraitTrack1, {350, 320, 180, 0, 0});
  ExpectTrack(PortraitTrack2, {750, 320, 180, 0, 0});
  ExpectTrack(PortraitTrack3, {1150, 315, 180, 0, 0});
  ExpectTrack(OmTrack, {0, 120, 120, 255, 0});
  ExpectTrack(OmTrack, {400, 150, 150, 255, 0});
}

}  // namespace
