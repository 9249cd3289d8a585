// Sprites: keyed, additive and scaled copies, their clipping, and their wide forms against the plain rules.
#include <gtest/gtest.h>

#include "gfx/sprite.h"
#include "gfx_test_support.h"
#include "platform/lanes.h"

namespace {

// A picture with no black pixel, every pixel telling where it came from.
struct Picture {
  // image borrows the storage of pixels, so a Picture must outlive every draw made through it. A
  // copied Picture would still point at the vector of the one it was copied from.
  std::vector<std::uint16_t> pixels;
  Image16 image;
  Picture(int w, int h) : pixels(static_cast<std::size_t>(w) * h) {
    // Values run from 1 to 65535 and then start again, so 0, the transparent value, never occurs.
    // In a 640 x 360 picture a value comes back 65535 pixels on, which is 102 rows down and 255
    // columns right, too far for a small sampling error to go unnoticed.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i % 65535 + 1);
    image = {w, h, pixels.data()};
  }
  std::uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * image.width + x]; }
};

class Sprites : public testing::Test {
 protected:
  void SetUp() override { InitRasterGlobals(); }
};

// Not black, so a pixel wrongly written as 0 shows up. 0x1111 is 4369, so a Picture of fewer than
// 4369 pixels does not contain it, and an untouched pixel cannot be taken for a copied one.
constexpr std::uint16_t Blank = 0x1111;

TEST_F(Sprites, FullBandPictureCoversTheBandExactly) {
  Picture band(640, 360);
  for (int mode : {2, 7}) {
    TestScreen s(640, 360, Blank);
    // Mode 7 reads the scales as percentages; the unscaled mode 2 is given 0 for both. At 100 the
    // left edge is 320 - 100 * 640 / 200 = 0 and the top is 180 - 180 = 0, so both modes should
    // fill the frame exactly.
    int scale = mode == 7 ? 100 : 0;
    DrawSprite(FramePtr, 320, 180, scale, scale, band.image, mode);
    ASSERT_TRUE(std::equal(band.pixels.begin(), band.pixels.end(), s.pixels.begin())) << mode;
    EXPECT_TRUE(s.GuardIntact());
  }
}

TEST_F(Sprites, ScaledPictureAtTwiceAndHalfSize) {
  Picture band(640, 360);
  {
    TestScreen s(640, 360, Blank);
    DrawSprite(FramePtr, 320, 180, 200, 200, band.image, 7);
    // At 200 percent the picture is 1280 x 720 with its corner at (-320, -180), and each screen
    // pixel steps half a source pixel. Column 0 therefore shows source column 320 / 2 = 160, row 0
    // shows source row 90, and column 5 shows 162.
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x) ASSERT_EQ(s.At(x, y), band.At(160 + x / 2, 90 + y / 2)) << x << "," << y;
  }
  {
    TestScreen s(640, 360, Blank);
    DrawSprite(FramePtr, 320, 180, 50, 50, band.image, 7);
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x) {
        // At 50 percent the picture is 320 x 180 around (320, 180), which gives columns 160 to 479
        // and rows 90 to 269. Inside, every second source pixel of every second row is taken;
        // outside, the background must survive.
        bool inside = x >= 160 && x < 480 && y >= 90 && y < 270;
        ASSERT_EQ(s.At(x, y), inside ? band.At(2 * (x - 160), 2 * (y - 90)) : Blank) << x << "," << y;
      }
  }
}

TEST_F(Sprites, ScaledPictureSamplesTheSourceBelowEachPosition) {
  // The seed is fixed and the generator's sequence is set by the standard, so a failing trial
  // number can be reproduced on the next run.
  std::mt19937 rng(5);
  for (int trial = 0; trial < 300; ++trial) {
    int w = static_cast<int>(rng() % 40) + 1, h = static_cast<int>(rng() % 30) + 1;
    Picture p(w, h);
    int a = static_cast<int>(rng() % 400) + 1, b = static_cast<int>(rng() % 400) + 1;
    // Centres reach from -30 to 89 across and from -20 to 69 down on a 64 x 48 screen, so pictures
    // are also cut at the borders or miss the screen.
    int cx = static_cast<int>(rng() % 120) - 30, cy = static_cast<int>(rng() % 90) - 20;
    TestScreen s(64, 48, Blank);
    DrawSprite(FramePtr, cx, cy, a, b, p.image, 7);
    // The size comes from the full product, not from twice the half size, because both divisions
    // truncate. With w = 3 and a = 100, left is cx - 1 and the width is 3; doubling the half would
    // give 2.
    int left = cx - a * w / 200, right = left + a * w / 100;
    int top = cy - b * h / 200, bottom = top + b * h / 100;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        std::uint16_t expected = Blank;
        if (x >= left && x < right && y >= top && y < bottom) {
          // Steps are in 1/256 of a source pixel, rounded down, so the last sample stays inside
          // the picture: 10 columns drawn over 30 give du = 2560 / 30 = 85, and column 29 reads 29
          // * 85 >> 8 = 9. A size that truncates to 0 never gets here, since no x or y then passes
          // the test above, so neither division is by zero.
          int du = (w << 8) / (right - left), dv = (h << 8) / (bottom - top);
          expected = p.At((x - left) * du >> 8, (y - top) * dv >> 8);
        }
        ASSERT_EQ(s.At(x, y), expected) << trial << " at " << x << "," << y;
      }
    ASSERT_TRUE(s.GuardIntact());
  }
}

TEST_F(Sprites, ZeroOrNegativeScaleDrawsNothing) {
  Picture p(20, 10);
  // The first element has to name its type: the list's element type is deduced from it, and the
  // bare braces after it are converted to that type.
  for (auto [a, b] : {std::pair{0, 100}, {100, 0}, {-50, 100}, {100, -1}, {-100, -100}}) {
    TestScreen s(64, 48, Blank);
    DrawSprite(FramePtr, 32, 24, a, b, p.image, 7);
    EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.begin() + 64 * 48, Blank), 64 * 48) << a << " " << b;
  }
}

TEST_F(Sprites, UnscaledClippingAtEachBorder) {
  struct Case {
    const char* what;
    int x, y;       // centre
    int left, top;  // unclipped top-left corner
  };
  // A 10 x 6 picture: left = x - 5, top = y - 3.
  const Case cases[] = {
      {"left edge at -5 loses five columns", 0, 10, -5, 7},
      {"left + width = ScreenWidth is drawn whole", 59, 10, 54, 7},
      {"past the right", 61, 10, 56, 7},
      {"above the top", 20, 1, 15, -2},
      {"below the bottom", 20, 30, 15, 27},
      {"all four corners of the picture visible", 20, 10, 15, 7},
  };
  Picture p(10, 6);
  for (int mode : {2, 5}) {
    for (const Case& c : cases) {
      // The frame starts black instead of Blank so that one expected value of 0 outside the
      // picture serves both modes, and so that the additive result depends on the source alone.
      TestScreen s(64, 32, 0);
      DrawSprite(FramePtr, c.x, c.y, 0, 0, p.image, mode);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
          // Measuring from the unclipped corner shows whether clipping skips the hidden source
          // pixels: with left at -5, screen column 0 must show source column 5, not column 0.
          int sx = x - c.left, sy = y - c.top;
          bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 6;
          // Over black, the saturating add keeps each channel rounded down to even.
          std::uint16_t source = inside ? p.At(sx, sy) : 0;
          // The mask clears bits 0, 5 and 11, the lowest bit of blue, green and red. Picture value
          // 35 (0x0023, green 1 and blue 3) becomes 0x0002.
          std::uint16_t expected = mode == 2 ? source : static_cast<std::uint16_t>(source & 0xF7DE);
          ASSERT_EQ(s.At(x, y), expected) << c.what << " mode " << mode << " at " << x << "," << y;
        }
      EXPECT_TRUE(s.GuardIntact()) << c.what;
    }
  }
}

TEST_F(Sprites, OffScreenSpritesDrawNothing) {
  Picture p(10, 6);
  // Right and bottom are tested at the first position fully outside: x = 69 puts the left edge at
  // 64, just after column 63, and y = 35 puts the top at 32, just after row 31.
  for (auto [x, y] : {std::pair{-6, 10}, {69, 10}, {20, -4}, {20, 35}}) {
    TestScreen s(64, 32, Blank);
    DrawSprite(FramePtr, x, y, 0, 0, p.image, 2);
    EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.begin() + 64 * 32, Blank), 64 * 32) << x << "," << y;
  }
}

TEST_F(Sprites, BlackSourcePixelsAreTransparent) {
  // Odd widths, black pixels anywhere in a pair, the last pixel alone.
  std::vector<std::uint16_t> pixels = {0, 0x1234, 0x5678, 0, 0, 0, 0x9ABC};
  Image16 image{7, 1, pixels.data()};
  TestScreen s(16, 4, Blank);
  DrawSprite(FramePtr, 8, 1, 0, 0, image, 2);  // left 5
  const std::uint16_t expected[] = {Blank, 0x1234, 0x5678, Blank, Blank, Blank, 0x9ABC};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.At(5 + i, 1), expected[i]) << i;
  // The picture covers columns 5 to 11, so 4 and 12 are its nearest neighbours. Storing a pair for
  // the single last pixel could spill into column 12.
  EXPECT_EQ(s.At(4, 1), Blank);
  EXPECT_EQ(s.At(12, 1), Blank);
}

TEST_F(Sprites, AdditiveSpriteSaturates) {
  struct Case {
    std::uint16_t sprite, background, expected;
  };
  // A black sprite pixel is skipped, not added: 0x1234 stays whole, where adding 0 would round it
  // to 0x1214. White over 0x1084 stops at full in each channel. 0x4208 twice gives 16, 32 and 16,
  // which is 0x8410. 0x0821 holds only the lowest bit of each channel, which both sides lose,
  // leaving 0.
  const Case cases[] = {
      {0x0000, 0x1234, 0x1234}, {0xFFFF, 0x1084, 0xFFFF}, {0xFFFF, 0x0000, 0xF7DE},
      {0x4208, 0x4208, 0x8410}, {0x0821, 0x0821, 0x0000},
  };
  for (const Case& c : cases) {
    std::uint16_t pixel = c.sprite;
    Image16 image{1, 1, &pixel};
    TestScreen s(4, 4, c.background);
    DrawSprite(FramePtr, 2, 2, 0, 0, image, 5);
    EXPECT_EQ(s.At(2, 2), c.expected) << std::hex << c.sprite << " over " << c.background;
  }
}

// The one-pass form against its rule: clear the frame, then draw the sprite,
// at every kind of size and position (clipped at each border, off the screen,
// sizes of 0 and below) over a frame full of stale pixels.
TEST_F(Sprites, ScaledOnBlackIsTheClearThenTheScaledSprite) {
  std::mt19937 rng(11);
  std::vector<std::uint16_t> pixels(50 * 30);
  // About a quarter of the source is black. After a clear a skipped black pixel looks right
  // anyway, but the one-pass form has to write it, or the stale pixel underneath would remain.
  for (auto& p : pixels) p = rng() % 4 == 0 ? 0 : static_cast<std::uint16_t>(rng());
  const Image16 image{50, 30, pixels.data()};
  for (int trial = 0; trial < 3000; ++trial) {
    const int x = static_cast<int>(rng() % 160) - 40, y = static_cast<int>(rng() % 120) - 30;
    const int a = trial % 10 == 0 ? 100 : static_cast<int>(rng() % 320) - 20;
    const int b = trial % 10 == 0 ? 100 : static_cast<int>(rng() % 320) - 20;
    TestScreen rule(80, 60);
    for (int i = 0; i < 80 * 60; ++i) rule.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(rng());
    // Copied before anything is drawn, so both screens start from the same stale pixels. FramePtr
    // is shared, so each screen must be installed just before its own draw.
    TestScreen once = rule;
    rule.Install();
    std::fill(rule.pixels.begin(), rule.pixels.begin() + 80 * 60, 0);
    DrawSprite(FramePtr, x, y, a, b, image, 7);
    once.Install();
    DrawScaledOnBlack(FramePtr, x, y, a, b, image);
    ASSERT_EQ(once.pixels, rule.pixels) << x << "," << y << " at " << a << "% x " << b << "%";
  }
}

// Pictures wide enough for the 512-bit rows (64 pixels and up), on frames up
// to 700 wide: every scale from a fifth to four times (runs of 32 pixels, of
// 16, and the plain rows beyond), clipped at each side, and rows past 640
// pixels, with and without the 512-bit registers.
TEST_F(Sprites, WideScaledOnBlackIsTheClearThenTheScaledSprite) {
  std::mt19937 rng(12);
  for (int trial = 0; trial < 800; ++trial) {
    const int widths[] = {64, 65, 100, 333, 640};
    const int w = widths[trial % 5], h = 1 + static_cast<int>(rng() % 24);
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(w) * h);
    for (auto& p : pixels) p = rng() % 4 == 0 ? 0 : static_cast<std::uint16_t>(rng());
    const Image16 image{w, h, pixels.data()};
    // 5 widths and 7 trials a cycle share no factor, so each picture width also meets the 700-wide
    // frame, once in every 35 trials.
    const int screen = trial % 7 == 0 ? 700 : 640;
    const int x = static_cast<int>(rng() % (screen + 200)) - 100, y = static_cast<int>(rng() % 40);
    const int a = 20 + static_cast<int>(rng() % 380), b = 20 + static_cast<int>(rng() % 380);
    TestScreen rule(screen, 30);
    // The reference is drawn once, before any width is selected, and every width is then compared
    // with this same frame.
    DrawSprite(FramePtr, x, y, a, b, image, 7);
    for (CpuWidth width : CpuWidthsToTest()) {
      CpuFeaturesGuard paths(width);
      // The frame starts at 0x1234 instead of black, so a pixel the one-pass form fails to clear
      // differs from the reference.
      TestScreen once(screen, 30, 0x1234);
      DrawScaledOnBlack(FramePtr, x, y, a, b, image);
      ASSERT_EQ(once.pixels, rule.pixels) << w << " wide at " << x << "," << y << " " << a << "% x " << b << "%"
                                          << " " << CpuWidthName(width);
    }
  }
}

// Every channel at and around its saturation, black pixels among them, rows
// of every length up to past two steps.
TEST_F(Sprites, WideAdditiveRowMatchesThePlainRule) {
  std::mt19937 rng(4);
  // 0x8410 added to itself gives 32, 64 and 32, one past each channel's maximum, while 0x7BEF (15,
  // 31, 15) stays below it. The values with a single full channel show a carry leaking into a
  // neighbour.
  const std::uint16_t telling[] = {0, 0xFFFF, 0x8410, 0x7BEF, 0xF800, 0x07E0, 0x001F, 0x0821, 0x4208};
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = static_cast<int>(rng() % 70);
    std::vector<std::uint16_t> src(72), plain(72);
    for (auto& p : src) p = rng() % 3 == 0 ? telling[rng() % 9] : static_cast<std::uint16_t>(rng());
    for (auto& p : plain) p = rng() % 3 == 0 ? telling[rng() % 9] : static_cast<std::uint16_t>(rng());
    std::vector<std::uint16_t> wide = plain;
    AddKeyedRowPlain(plain.data(), src.data(), n);
    AddKeyedRow(wide.data(), src.data(), n);
    // All 72 pixels are compared although n is at most 69, so a wide step that writes past the end
    // of the row fails too. When n is 0 nothing may change.
    ASSERT_EQ(wide, plain) << n;
  }
}

TEST_F(Sprites, WideKeyedCopyMatchesThePlainRule) {
  std::mt19937 rng(3);
  const auto sets = LaneSetsToTest();
  for (int trial = 0; trial < 4000; ++trial) {
    const LaneSet& lanes = sets[trial % sets.size()];
    CpuFeaturesGuard paths;
    SetCpuFeatures(lanes.features);
    // The source starts one pixel in and the target zero to two, so the two are aligned
    // differently from each other. The furthest index used is 2 + 48 = 50, inside the 60 pixels,
    // and the rest must stay as they were.
    int n = static_cast<int>(rng() % 50), offset = static_cast<int>(rng() % 3);
    std::vector<std::uint16_t> src(60), wide(60);
    for (auto& p : src) p = rng() % 3 == 0 ? 0 : static_cast<std::uint16_t>(rng());
    for (auto& p : wide) p = static_cast<std::uint16_t>(rng());
    std::vector<std::uint16_t> plain = wide;
    CopyKeyedRow(wide.data() + offset, src.data() + 1, n);
    CopyKeyedRowPlain(plain.data() + offset, src.data() + 1, n);
    ASSERT_EQ(wide, plain) << n << " " << offset << " " << lanes.name;
  }
}

}  // namespace
