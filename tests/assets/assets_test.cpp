// LoadAssets with no data at hand: every buffer exists, the white frame is
// white, and the 2D tracks follow their keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "archive/memory_stream.h"
#include "assets/assets.h"
#include "gfx/colour_tables.h"

namespace fs = std::filesystem;

namespace {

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

struct Key {
  std::int32_t tick;
  double x, y, z;
};

struct KeyedTrack {
  const char* name;
  const SplineTrack* track;
  std::vector<Key> keys;
};

// The five 2D tracks pass exactly through every key but the last, which no
// tick reaches (evaluation stops before it); that one is read from the track.
TEST_F(Assets, TwoDTracksHoldEveryKey) {
  // Laid out by hand.
  // clang-format off
  const KeyedTrack tracks[] = {
      {"logo", &LogoTrack,
       {{0, 0, 0, 0}, {199, 0, 0, 0}, {200, 100, 100, 255}, {250, 100, 100, 0}, {579, 100, 100, 0},
        {580, 100, 100, 0}, {590, 150, 150, 255}, {639, 100, 100, 0}, {640, 100, 100, 0}, {949, 100, 100, 0},
        {950, 100, 100, 0}, {1000, 200, 200, 255}, {1050, 200, 200, 255}}},
      {"om", &OmTrack,
       {{0, 120, 120, 255}, {50, 100, 100, 0}, {51, 100, 100, 0}, {389, 100, 100, 0}, {390, 100, 100, 0},
        {400, 150, 150, 255}, {449, 100, 100, 0}, {450, 100, 100, 0}, {729, 100, 100, 0}, {730, 100, 100, 0},
        {780, 200, 200, 255}, {830, 200, 200, 255}}},
      {"portrait 1", &PortraitTrack1,
       {{150, -200, -20, 0}, {250, -200, -20, 0}, {350, 320, 180, 0}, {351, 320, 180, 0}, {649, 320, 180, 0},
        {650, 320, 180, 0}, {750, 840, 380, 0}}},
      {"portrait 2", &PortraitTrack2,
       {{550, 520, -200, 0}, {650, 520, -200, 0}, {750, 320, 180, 0}, {751, 320, 180, 0}, {1049, 320, 180, 0},
        {1050, 320, 180, 0}, {1150, 120, 560, 0}}},
      {"portrait 3", &PortraitTrack3,
       {{950, 840, -20, 0}, {1050, 840, -20, 0}, {1150, 315, 180, 0}, {1151, 315, 180, 0}, {1449, 315, 180, 0},
        {1450, 315, 180, 0}, {1550, -200, 380, 0}}},
  };
  // clang-format on
  for (const KeyedTrack& t : tracks) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(t.track->count, static_cast<std::int32_t>(t.keys.size()));
    for (std::size_t k = 0; k + 1 < t.keys.size(); ++k) {
      const Key& key = t.keys[k];
      ExpectTrack(*t.track, {key.tick, key.x, key.y, key.z, 0});
    }
    const Key& last = t.keys.back();
    const SplineKey& stored = t.track->keys[t.track->count - 1];
    EXPECT_EQ(stored.time, last.tick);
    EXPECT_EQ(stored.position.x, last.x);
    EXPECT_EQ(stored.position.y, last.y);
    EXPECT_EQ(stored.position.z, last.z);
  }
}

// A coordinate is held on segment k when keys k and k + 1 are equal and so are
// their neighbours (or there is none), which makes both tangents zero: at every
// tick of the segment the track gives the key's value exactly, so the pictures
// stay at 100 % and the portraits do not jump a pixel.
TEST_F(Assets, TwoDTracksGiveHeldKeysExactlyAtEveryTick) {
  const KeyedTrack tracks[] = {
      {"logo", &LogoTrack, {}},
      {"om", &OmTrack, {}},
      {"portrait 1", &PortraitTrack1, {}},
      {"portrait 2", &PortraitTrack2, {}},
      {"portrait 3", &PortraitTrack3, {}},
  };
  int heldTicks = 0;
  for (const KeyedTrack& t : tracks) {
    SCOPED_TRACE(t.name);
    const SplineTrack& track = *t.track;
    const int n = track.count;
    for (int k = 0; k + 1 < n; ++k) {
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int i) {
          const Vec3& p = track.keys[i].position;
          return c == 0 ? p.x : c == 1 ? p.y : p.z;
        };
        bool held = at(k) == at(k + 1) && (k == 0 || at(k - 1) == at(k + 1)) && (k + 2 >= n || at(k + 2) == at(k));
        if (!held) continue;
        for (std::int32_t tick = track.keys[k].time; tick < track.keys[k + 1].time; ++tick) {
          double v[3] = {-999, -999, -999};
          SplineEvaluate(track, tick, v[0], v[1], v[2]);
          ASSERT_EQ(v[c], at(k)) << "segment " << k << " coordinate " << c << " tick " << tick;
          ++heldTicks;
        }
      }
    }
  }
  // The held ticks of the keys above, coordinate by coordinate: logo 1585,
  // picture 1851, each portrait 1196 (the centre while it rests, z at 0 on its
  // whole course, y before it sets off).
  EXPECT_EQ(heldTicks, 1585 + 1851 + 3 * 1196);
}

}  // namespace
