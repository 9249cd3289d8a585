// The art toolkit's promises that pictures and textures rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "art/canvas.h"
#include "art/dither.h"
#include "art/lettering.h"
#include "art/noise.h"
#include "art/quantise.h"
#include "art/sdf.h"

namespace {

using namespace art;

TEST(ArtNoise, TileableNoiseRepeatsOverItsPeriod) {
  const Period period{8, 4};
  // The offsets and steps keep the samples off whole coordinates, where GradientNoise is 0 and
  // would agree whatever the period.
  for (float y = 0.1f; y < 4.0f; y += 0.7f)
    for (float x = 0.05f; x < 8.0f; x += 0.9f) {
      // The shifts are whole periods, +8 across and -4 down, and y - 4 is negative throughout, so
      // wrapping below zero is tested too. The tolerance covers the low bits a float loses when 8
      // is added.
      EXPECT_NEAR(GradientNoise(x, y, 7, period), GradientNoise(x + 8, y - 4, 7, period), 1e-5f);
      EXPECT_NEAR(ValueNoise(x, y, 7, period), ValueNoise(x - 16, y + 8, 7, period), 1e-5f);
      EXPECT_NEAR(TileableFbm(x, y, 3, period), TileableFbm(x + 8, y + 4, 3, period), 1e-5f);
      // An id names a cell, so it must match exactly, not nearly.
      EXPECT_EQ(Worley(x, y, 5, period).id, Worley(x + 8, y, 5, period).id);
    }
}

TEST(ArtNoise, RangesAndSeeds) {
  float lo = 1, hi = -1;
  int differ = 0;
  for (int i = 0; i < 4000; ++i) {
    // Walks a grid 71 samples wide; i = 72 gives column 1, row 1, so x = 0.173 and y = 0.119.
    float x = static_cast<float>(i % 71) * 0.173f, y = static_cast<float>(i / 71) * 0.119f;
    float n = Fbm(x, y, 1);
    lo = std::min(lo, n);
    hi = std::max(hi, n);
    float r = Ridged(x, y, 1);
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1.0f);
    WorleyCell c = Worley(x, y, 9);
    EXPECT_LE(c.f1, c.f2);
    // The diagonal of a unit cell is about 1.414, so 1.5 leaves a little room for the nearest
    // point.
    EXPECT_LE(c.f1, 1.5f);
    if (Fbm(x, y, 2) != Fbm(x, y, 1)) ++differ;
  }
  EXPECT_GT(hi - lo, 0.8f);  // not flat
  EXPECT_GE(lo, -1.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_GT(differ, 3900);                   // the seed matters
  EXPECT_EQ(GradientNoise(3, 5, 11), 0.0f);  // 0 at lattice points
}

// Row 0 stays unpainted and must come out as the key, 0; painted pixels must not, even when their
// colour rounds to black.
TEST(ArtDither, KeyedPicturesHaveHolesOnlyWherePainted) {
  Canvas c(64, 4);
  for (int x = 0; x < 64; ++x) {
    c.At(x, 1) = {0.001f * static_cast<float>(x), 0, 0};  // near black, mostly rounds to 0
    c.At(x, 2) = {1, 1, 1};
    c.At(x, 3) = {0.5f, 0.5f, 0.5f};
  }
  for (Dither d : {Dither::Ordered, Dither::Diffusion}) {
    std::vector<std::uint16_t> keyed = ToRgb565(c, d, true);
    for (int x = 0; x < 64; ++x) {
      EXPECT_EQ(keyed[static_cast<std::size_t>(x)], 0);
      // At x = 0 the painted colour is exact black, so that pixel is left out.
      if (x > 0) {
        EXPECT_NE(keyed[64 + static_cast<std::size_t>(x)], 0);
      }
      EXPECT_EQ(keyed[128 + static_cast<std::size_t>(x)], 0xFFFF);
    }
    // Mid grey dithers to an average of mid grey.
    double green = 0;
    // Shifts bind before the mask: this takes the six green bits, 0 to 63. Half of 63 is the 31.5
    // expected below.
    for (int x = 0; x < 64; ++x) green += keyed[192 + static_cast<std::size_t>(x)] >> 5 & 63;
    EXPECT_NEAR(green / 64, 31.5, 0.6);
  }
}

TEST(ArtDither, LevelsSpanTheRangeAndKeepTheMean) {
  Field f(256, 8);
  // Each row adds 0.001, about a quarter of a level. Without it every value would sit on a whole
  // level and leave nothing to dither.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 256; ++x) f.At(x, y) = static_cast<float>(x) / 255.0f + 0.001f * static_cast<float>(y);
  for (Dither d : {Dither::Ordered, Dither::Diffusion}) {
    std::vector<std::uint8_t> levels = ToLevels(f, d);
    EXPECT_EQ(*std::min_element(levels.begin(), levels.end()), 0);
    EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 255);
    double sum = 0, want = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      sum += levels[i];
      // The last column reaches 1.007 in the bottom row, so the expected mean has to be clamped as
      // well.
      want += Clamp01(f.values[i]) * 255.0;
    }
    EXPECT_NEAR(sum / static_cast<double>(levels.size()), want / static_cast<double>(levels.size()), 0.5);
  }
  std::array<std::uint8_t, 768> grey = GreyPalette();
  EXPECT_EQ(grey[3 * 200], 200);
  EXPECT_EQ(grey[3 * 200 + 2], 200);
}

TEST(ArtCanvas, EqualiseUsesEveryLevelEquallyOften) {
  Field f(64, 64);
  // Rows three apart are identical, so every value occurs at least 21 times and ties are part of
  // the test.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) f.At(x, y) = std::sin(static_cast<float>(x) * 0.2f) + static_cast<float>(y % 3);
  Field e = Equalise(f);
  int histogram[16] = {};
  // A value of exactly 1 would give bin 16, so it is counted in the last bin. 4096 pixels over 16
  // bins make 256 each.
  for (float v : e.values) ++histogram[std::min(15, static_cast<int>(v * 16))];
  for (int n : histogram) EXPECT_EQ(n, 256);
  // Order is kept.
  EXPECT_LT(e.At(0, 0), e.At(0, 1));
}

// Distance fields hold huge "far" values beside small ones; blurring must not
// lose the small ones to rounding.
TEST(ArtCanvas, BlurKeepsSmallValuesBesideFarOnes) {
  // Floats near 1e9 are 64 apart, so a float running sum that had taken in the far values would
  // swallow steps of 0.25.
  Field f(200, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 200; ++x) f.At(x, y) = x < 50 ? 1e9f : static_cast<float>(x % 7) * 0.25f;
  Field b = Blur(f, 1, 3);
  // Starts ten columns past the step, clear of the far values' spread.
  for (int x = 60; x < 200; ++x) {
    // The mean of the neighbourhood stays within the range of its values.
    EXPECT_GE(b.At(x, 1), 0.0f) << x;
    EXPECT_LE(b.At(x, 1), 1.5f) << x;
  }
  // A constant stays constant.
  Field flat = Blur(Field(20, 20, 0.75f), 2, 3);
  for (float v : flat.values) EXPECT_FLOAT_EQ(v, 0.75f);
}

TEST(ArtSdf, DistanceFieldOfADiscMatchesTheCircle) {
  Field coverage(80, 80);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x)
      coverage.At(x, y) =
          FillCoverage(SdCircle(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 40, 40, 20));
  // Only the coverage goes in, so the distances are rebuilt from the edge pixels and may be up to
  // 0.75 off the exact circle.
  Field d = SignedDistance(coverage);
  for (int y = 0; y < 80; y += 3)
    for (int x = 0; x < 80; x += 3)
      EXPECT_NEAR(d.At(x, y), SdCircle(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 40, 40, 20), 0.75f)
          << x << "," << y;
}

TEST(ArtSdf, GlowFallsToExactlyZeroAtItsReach) {
  EXPECT_EQ(Glow(-3, 10, 40), 1.0f);
  EXPECT_EQ(Glow(40, 10, 40), 0.0f);
  EXPECT_EQ(Glow(55, 10, 40), 0.0f);
  float previous = 1;
  // Steps of 0.5 are exact in a float, so the loop ends at 39.5 and never meets the zero at 40.
  for (float d = 0.5f; d < 40; d += 0.5f) {
    float g = Glow(d, 10, 40);
    EXPECT_LT(g, previous);
    EXPECT_GT(g, 0.0f);
    EXPECT_LT(previous - g, 0.06f);  // no step
    previous = g;
  }
}

TEST(ArtLettering, AMissingFontIsReportedNotIgnored) {
  EXPECT_TRUE(FontAvailable());
  EXPECT_FALSE(FontAvailable("/nonexistent/font.ttf"));
  Field d = EmptyDistance(50, 20);
  InkBox box = AddText(d, {.text = "x", .size = 16, .centreX = 25, .centreY = 10, .font = "/nonexistent/font.ttf"});
  EXPECT_EQ(box.right - box.left, 0.0f);
  // Anything drawn would pull values below 1e8; a count of zero shows the field was left empty.
  EXPECT_EQ(std::count_if(d.values.begin(), d.values.end(), [](float v) { return v < 1e8f; }), 0);
}

TEST(ArtLettering, TextLandsCentredAtTheRequestedWidth) {
  float size = SizeForWidth("vyr", 300);
  Field d = EmptyDistance(400, 200);
  InkBox box = AddText(d, {.text = "vyr", .size = size, .centreX = 200, .centreY = 100});
  EXPECT_NEAR(box.right - box.left, 300, 4);
  EXPECT_NEAR(0.5f * (box.left + box.right), 200, 0.01f);
  // Ink inside the box only, and some of it on both halves.
  int left = 0, right = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x)
      if (d.At(x, y) < 0) {
        // Negative distance is ink. The one pixel of slack allows for x being a pixel's edge, not
        // its centre.
        EXPECT_GE(static_cast<float>(x), box.left - 1);
        EXPECT_LE(static_cast<float>(x), box.right + 1);
        (x < 200 ? left : right)++;
      }
  // Without these counts a blank field would pass the loop above.
  EXPECT_GT(left, 1000);
  EXPECT_GT(right, 1000);
  EXPECT_GT(d.At(200, 5), 20.0f);  // far from the letters
}

TEST(ArtQuantise, ReservedBlackAndAFaithfulPalette) {
  Canvas c(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      c.At(x, y) = (x < 8) ? Rgb{} : Rgb{static_cast<float>(x) / 63.0f, static_cast<float>(y) / 63.0f, 0.3f};
  IndexedImage q = Quantise(c, {.colours = 64, .dither = true, .reserveBlack = true});
  // Stops here on a wrong size, since the loop below indexes without a check.
  ASSERT_EQ(q.indices.size(), 64u * 64u);
  EXPECT_EQ(q.palette[0] | q.palette[1] | q.palette[2], 0);
  double error = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t i = q.indices[static_cast<std::size_t>(y) * 64 + x];
      // Holds both ways: the black columns use entry 0, and dithering may not put it anywhere
      // else.
      EXPECT_EQ(x < 8, i == 0);
      EXPECT_LT(i, 64);
      // Green is the middle byte of each palette entry. The 8 black columns are skipped, hence the
      // 56 * 64 below.
      if (x >= 8) error += std::fabs(q.palette[i * 3u + 1] / 255.0 - c.At(x, y).g);
    }
  EXPECT_LT(error / (56 * 64), 0.05);
}

}  // namespace
