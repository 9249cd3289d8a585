// Whole-frame kernels against their plain rules at every width: the blends, the mask fill, the ramp's box filter and
// the warp.
#include <gtest/gtest.h>

#include "gfx/blend.h"
#include "gfx/mask.h"
#include "gfx/warp.h"
#include "gfx_test_support.h"
#include "platform/cpu.h"

namespace {

using Pixels = std::vector<std::uint16_t>;

// No warp source pixel has all ten low bits set (u < 640).
constexpr std::uint16_t Blank = 0xFFFF;

class FullFrame : public testing::Test {
 protected:
  void SetUp() override { InitRasterGlobals(); }
  // Every test sets the paths as it likes; they are back as they were after it.
  CpuFeaturesGuard paths;
};

// The blend's rule per channel, as defined.
int PlainRule(int ca, int cb, int amount) { return ca + (((cb - ca) * amount) >> 8); }

std::uint16_t PlainPixel(std::uint16_t a, std::uint16_t b, int amount) {
  int red = PlainRule(a >> 11, b >> 11, amount), green = PlainRule((a >> 5) & 63, (b >> 5) & 63, amount);
  int blue = PlainRule(a & 31, b & 31, amount);
  EXPECT_TRUE(red >= 0 && red <= 31 && green >= 0 && green <= 63 && blue >= 0 && blue <= 31);
  return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
}

// Every pair of channel values once in each channel: pixel i * 64 + j holds i
// against j in green, and i mod 32 (red) and i / 2 (blue) against j's.
void EveryChannelPair(Pixels& a, Pixels& b) {
  a.resize(64 * 64);
  b.resize(64 * 64);
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      a[i * 64 + j] = static_cast<std::uint16_t>((i & 31) << 11 | i << 5 | i >> 1);
      b[i * 64 + j] = static_cast<std::uint16_t>((j & 31) << 11 | j << 5 | j >> 1);
    }
}

TEST_F(FullFrame, BlendRuleAtTheTellingAmounts) {
  struct Case {
    int ca, cb, amount, blended;
  };
  // Falling by one from 10 to 9 must not leave 10 at a small amount and
  // reach 9 at a larger one only to step back (the fade's flicker).
  const Case cases[] = {
      {10, 9, 1, 9},  {10, 9, 128, 9}, {0, 31, 128, 15}, {0, 31, 254, 30}, {31, 0, 254, 0},   {0, 31, 1, 0},
      {31, 0, 1, 30}, {5, 5, 254, 5},  {20, 20, 1, 20},  {12, 20, 64, 14}, {31, 30, 255, 30}, {0, 31, 0, 0},
  };
  for (const LaneSet& lanes : LaneSetsToTest()) {
    SetCpuFeatures(lanes.features);
    for (const Case& c : cases) {
      // Put the case into the blue channel and into the red one.
      for (int shift : {0, 11}) {
        Pixels a(8, static_cast<std::uint16_t>(c.ca << shift)), b(8, static_cast<std::uint16_t>(c.cb << shift));
        Pixels blended(8);
        BlendFrames(blended.data(), a.data(), b.data(), c.amount, 16);
        EXPECT_EQ(blended[7], c.blended << shift) << c.ca << "->" << c.cb << " by " << c.amount << " " << lanes.name;
        if (c.amount > 0 && c.amount < 255) {
          Pixels plain(8), inLanes(8);
          BlendFramesPlain(plain.data(), a.data(), b.data(), c.amount, 16);
          BlendFramesLanes(inLanes.data(), a.data(), b.data(), c.amount, 16);
          EXPECT_EQ(plain[7], c.blended << shift) << c.ca << "->" << c.cb << " by " << c.amount;
          EXPECT_EQ(inLanes[7], c.blended << shift) << c.ca << "->" << c.cb << " by " << c.amount << " " << lanes.name;
        }
      }
    }
  }
}

// The table: every pair of channel values, every amount, at every width and
// with and without the wide registers, against the rule pixel by pixel.
TEST_F(FullFrame, EveryWidthBlendsEveryChannelPairByTheRule) {
  Pixels a, b;
  EveryChannelPair(a, b);
  const auto count = static_cast<std::uint32_t>(2 * a.size());
  for (const LaneSet& lanes : LaneSetsToTest()) {
    for (std::uint8_t mmx : {0, 1}) {
      CpuFeatures features = lanes.features;
      features.mmx = mmx;
      SetCpuFeatures(features);
      for (int amount = 1; amount < 255; ++amount) {
        Pixels out(a.size());
        BlendFrames(out.data(), a.data(), b.data(), amount, count);
        for (std::size_t k = 0; k < a.size(); ++k)
          ASSERT_EQ(out[k], PlainPixel(a[k], b[k], amount))
              << "amount " << amount << " " << lanes.name << " mmx " << int(mmx) << " pixel " << k;
      }
    }
  }
}

// A fade takes the amount down (or up) by one a tick: no channel may step back
// towards where it came from, for any pair, at any width.
TEST_F(FullFrame, AFadeNeverMovesBack) {
  Pixels a, b;
  EveryChannelPair(a, b);
  const auto count = static_cast<std::uint32_t>(2 * a.size());
  for (const LaneSet& lanes : LaneSetsToTest()) {
    SetCpuFeatures(lanes.features);
    Pixels before = a;  // amount 0
    for (int amount = 1; amount <= 255; ++amount) {
      Pixels now(a.size());
      BlendFrames(now.data(), a.data(), b.data(), amount, count);
      for (std::size_t k = 0; k < a.size(); ++k) {
        for (int shift : {11, 5, 0}) {
          const int mask = shift == 5 ? 63 : 31;
          const int from = (a[k] >> shift) & mask, to = (b[k] >> shift) & mask;
          const int was = (before[k] >> shift) & mask, is = (now[k] >> shift) & mask;
          ASSERT_TRUE(to >= from ? is >= was && is <= to : is <= was && is >= to)
              << lanes.name << " amount " << amount << " pixel " << k << " channel at " << shift << ": " << was
              << " then " << is << " on the way from " << from << " to " << to;
        }
      }
      before = now;
    }
    EXPECT_EQ(before, b) << lanes.name;
  }
}

// Every width against the rule on random pixels, lengths and alignments, into
// a separate buffer and in place; the registers leave a last part-group alone.
TEST_F(FullFrame, EveryLaneWidthBlendsAnyLengthAndAlignment) {
  std::mt19937 rng(3);
  for (int amount = 1; amount < 255; ++amount) {
    const std::size_t n = 40 + rng() % 120, offset = rng() % 4;
    Pixels a(n + 4), b(n + 4);
    for (auto& p : a) p = static_cast<std::uint16_t>(rng());
    for (auto& p : b) p = static_cast<std::uint16_t>(rng());
    const std::size_t blended = (n - offset) / 4 * 4;
    const auto count = static_cast<std::uint32_t>(2 * (n - offset));
    for (const LaneSet& lanes : LaneSetsToTest()) {
      SetCpuFeatures(lanes.features);
      Pixels out(n + 4, 0xBEEF), inPlace = a, plain(n + 4, 0xBEEF);
      BlendFramesLanes(out.data() + offset, a.data() + offset, b.data() + offset, amount, count);
      BlendFramesLanes(inPlace.data() + offset, inPlace.data() + offset, b.data() + offset, amount, count);
      BlendFramesPlain(plain.data() + offset, a.data() + offset, b.data() + offset, amount, count);
      for (std::size_t k = 0; k < n + 4; ++k) {
        const bool inside = k >= offset && k < offset + blended;
        const std::uint16_t expected = PlainPixel(a[k], b[k], amount);
        ASSERT_EQ(out[k], inside ? expected : 0xBEEF) << "amount " << amount << " " << lanes.name << " " << k;
        ASSERT_EQ(inPlace[k], inside ? expected : a[k]) << "amount " << amount << " " << lanes.name << " " << k;
        const bool all = k >= offset && k < n;
        ASSERT_EQ(plain[k], all ? expected : 0xBEEF) << "amount " << amount << " " << k;
      }
    }
  }
}

TEST_F(FullFrame, BlendInPlaceAndAtTheEnds) {
  std::mt19937 rng(2);
  Pixels a(64), b(64);
  for (auto& p : a) p = static_cast<std::uint16_t>(rng());
  for (auto& p : b) p = static_cast<std::uint16_t>(rng());
  for (std::uint8_t mmx : {0, 1}) {
    SetCpuFlag(&CpuFeatures::mmx, mmx);
    for (int amount : {0, -5}) {
      Pixels dst(64, 0);
      BlendFrames(dst.data(), a.data(), b.data(), amount, 128);
      EXPECT_EQ(dst, a);
      Pixels same = a;
      BlendFrames(same.data(), same.data(), b.data(), amount, 128);
      EXPECT_EQ(same, a);
    }
    for (int amount : {255, 256, 1000}) {
      Pixels dst(64, 0);
      BlendFrames(dst.data(), a.data(), b.data(), amount, 128);
      EXPECT_EQ(dst, b);
    }
    // dst may be either source.
    for (int amount : {1, 77, 254}) {
      Pixels expected(64), intoA = a, intoB = b;
      BlendFrames(expected.data(), a.data(), b.data(), amount, 128);
      BlendFrames(intoA.data(), intoA.data(), b.data(), amount, 128);
      BlendFrames(intoB.data(), a.data(), intoB.data(), amount, 128);
      EXPECT_EQ(intoA, expected);
      EXPECT_EQ(intoB, expected);
    }
  }
}

// The wash without a white frame against the blend with one, byte for byte:
// with and without the wide registers, every lane width, every kind of amount, lengths with part-groups
// and odd bytes left over, into another buffer and in place.
TEST_F(FullFrame, TowardsWhiteIsTheBlendWithAWhiteFrame) {
  std::mt19937 rng(6);
  for (int trial = 0; trial < 400; ++trial) {
    const int amounts[] = {-5, 0, 1, 2, 3, 4, 63, 127, 128, 200, 253, 254, 255, 256};
    const int amount = trial % 3 == 0 ? static_cast<int>(rng() % 256) : amounts[trial % 14];
    const std::uint32_t count = static_cast<std::uint32_t>(rng() % 300);
    const auto sets = LaneSetsToTest();
    SetCpuFeatures(sets[(trial / 2) % sets.size()].features);
    SetCpuFlag(&CpuFeatures::mmx, trial % 2);
    Pixels a(160), white(160, 0xFFFF);
    for (auto& p : a) p = static_cast<std::uint16_t>(rng());
    Pixels expected(160, 0xBEEF), washed(160, 0xBEEF), inPlace = a, expectedInPlace = a;
    BlendFrames(expected.data(), a.data(), white.data(), amount, count);
    BlendTowardsWhite(washed.data(), a.data(), amount, count);
    BlendFrames(expectedInPlace.data(), expectedInPlace.data(), white.data(), amount, count);
    BlendTowardsWhite(inPlace.data(), inPlace.data(), amount, count);
    ASSERT_EQ(washed, expected) << "amount " << amount << " count " << count << " mmx " << int(Cpu.mmx);
    ASSERT_EQ(inPlace, expectedInPlace) << "amount " << amount << " count " << count << " mmx " << int(Cpu.mmx);
  }
}

TEST_F(FullFrame, FadeToWhiteNeverOvershoots) {
  Pixels a(65536), white(65536, 0xFFFF);
  for (int i = 0; i < 65536; ++i) a[i] = static_cast<std::uint16_t>(i);
  for (std::uint8_t mmx : {0, 1}) {
    SetCpuFlag(&CpuFeatures::mmx, mmx);
    for (int amount = 1; amount < 256; ++amount) {
      Pixels out(65536);
      BlendFrames(out.data(), a.data(), white.data(), amount, 2 * 65536);
      // A channel that ran past its top would wrap or carry into its neighbour.
      for (int i = 0; i < 65536; ++i) {
        ASSERT_GE(out[i] >> 11, a[i] >> 11) << amount << " " << i;
        ASSERT_GE((out[i] >> 5) & 63, (a[i] >> 5) & 63) << amount << " " << i;
        ASSERT_GE(out[i] & 31, a[i] & 31) << amount << " " << i;
      }
      if (amount == 255) {
        EXPECT_EQ(out, white);
      }
    }
  }
}

TEST_F(FullFrame, MaskFillPaintsAtOrBelowTheThreshold) {
  std::vector<std::uint8_t> mask = {0, 1, 127, 128, 254, 255, 0, 200, 3};
  struct Case {
    std::int32_t threshold;
    const char* painted;  // per mask byte
  };
  const Case cases[] = {{0, "100000100"},   {1, "110000100"},   {128, "111100101"}, {254, "111110111"},
                        {255, "111111111"}, {300, "111111111"}, {-1, "111111111"},  {-256, "111111111"}};
  for (const Case& c : cases) {
    for (auto fill : {MaskFill, MaskFillPlain}) {
      Pixels dst(10, 0x1234);
      fill(dst.data(), mask.data(), 0xFFFF, c.threshold, 18);
      for (int k = 0; k < 9; ++k) EXPECT_EQ(dst[k], c.painted[k] == '1' ? 0xFFFF : 0x1234) << c.threshold << " " << k;
      EXPECT_EQ(dst[9], 0x1234);
    }
  }
}

TEST_F(FullFrame, WideMaskFillMatchesThePlainRule) {
  std::mt19937 rng(9);
  const auto sets = LaneSetsToTest();
  for (int trial = 0; trial < 4000; ++trial) {
    const LaneSet& lanes = sets[trial % sets.size()];
    SetCpuFeatures(lanes.features);
    std::uint32_t pixels = rng() % 80, offset = rng() % 3;
    std::vector<std::uint8_t> mask(90);
    for (auto& m : mask) m = static_cast<std::uint8_t>(rng());
    Pixels wide(90);
    for (auto& p : wide) p = static_cast<std::uint16_t>(rng());
    Pixels plain = wide;
    std::int32_t threshold = static_cast<std::int32_t>(rng() % 600) - 150;
    std::uint16_t colour = static_cast<std::uint16_t>(rng());
    std::uint32_t count = 2 * pixels + rng() % 2;  // an odd byte count drops its last byte
    MaskFill(wide.data() + offset, mask.data() + 1, colour, threshold, count);
    MaskFillPlain(plain.data() + offset, mask.data() + 1, colour, threshold, count);
    ASSERT_EQ(wide, plain) << trial << " " << lanes.name;
  }
}

TEST_F(FullFrame, RampBoxFilterAveragesASlidingWindow) {
  std::vector<std::uint8_t> src = {0, 0, 0, 255, 17, 40, 200, 9, 9, 9, 255, 255};
  Pixels one(12), four(9, 0xBEEF);
  RampBoxFilter(one.data(), src.data(), 1, 12);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(one[k], RampTable[src[k]]) << k;
  RampBoxFilter(four.data(), src.data(), 4, 8);
  const int levels[] = {63, 68, 78, 128, 66, 64, 56, 70};  // (sum of 4) div 4
  for (int k = 0; k < 8; ++k) EXPECT_EQ(four[k], RampTable[levels[k]]) << k;
  EXPECT_EQ(four[8], 0xBEEF);
  for (std::int32_t n : {0, -3}) {
    Pixels none(4, 0xBEEF);
    RampBoxFilter(none.data(), src.data(), n, 4);
    EXPECT_EQ(none, Pixels(4, 0xBEEF));
  }
  // A long window over bytes that sum past 16 bits.
  std::vector<std::uint8_t> bright(600, 255);
  bright[0] = 0;
  Pixels out(2);
  RampBoxFilter(out.data(), bright.data(), 599, 2);
  EXPECT_EQ(out[0], RampTable[254]);
  EXPECT_EQ(out[1], RampTable[255]);
}

// Windows on both sides of the length up to which the colours come from a table.
// Both forms, over counts below and above the number of possible sums (where
// the plain form makes the colour of every sum first).
TEST_F(FullFrame, RampBoxFilterEveryWindowLengthMatchesTheAverageOfItsBytes) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> src(4300);
  for (std::uint8_t& b : src) b = static_cast<std::uint8_t>(rng() % 2 ? 255 - rng() % 8 : rng());
  for (auto filter : {RampBoxFilter, RampBoxFilterPlain}) {
    for (std::int32_t n = 1; n <= 20; ++n) {
      for (std::uint32_t count : {200u, 4200u}) {
        Pixels out(count);
        filter(out.data(), src.data(), n, count);
        for (std::uint32_t k = 0; k < count; ++k) {
          int sum = 0;
          for (int i = 0; i < n; ++i) sum += src[k + i];
          ASSERT_EQ(out[k], RampTable[sum / n]) << "n " << n << " count " << count << " pixel " << k;
        }
      }
    }
  }
}

// The 16-wide form against the sliding sum, at every width: every window length, counts with and without a tail, sums
// at their largest and at exact multiples of the window (where the quotient is whole and any rounding up would show).
TEST_F(FullFrame, RampBoxFilterWideMatchesTheSlidingSum) {
  std::mt19937 rng(12);
  for (int fill = 0; fill < 3; ++fill) {
    std::vector<std::uint8_t> src(200);
    for (std::uint8_t& b : src)
      b = static_cast<std::uint8_t>(fill == 0 ? 255 : fill == 1 ? (rng() % 2 ? 128 : 0) : rng());
    for (std::int32_t n = 1; n <= 18; ++n) {
      for (std::uint32_t count : {1u, 15u, 16u, 17u, 48u, 100u}) {
        Pixels plain(count + 4, 0x1234);
        RampBoxFilterPlain(plain.data(), src.data(), n, count);
        for (CpuWidth width : CpuWidthsToTest()) {
          SetCpuFeatures(CpuFeaturesUpTo(width));
          Pixels wide(count + 4, 0x1234);
          RampBoxFilter(wide.data(), src.data(), n, count);
          ASSERT_EQ(wide, plain) << "fill " << fill << " n " << n << " count " << count << " " << CpuWidthName(width);
        }
      }
    }
  }
}

// A 640-wide source whose pixel tells its own position.
Pixels WarpSource(int rows) {
  Pixels src(static_cast<std::size_t>(640) * rows);
  for (int v = 0; v < rows; ++v)
    for (int u = 0; u < 640; ++u) src[v * 640 + u] = static_cast<std::uint16_t>((v & 63) << 10 | (u & 1023));
  return src;
}

TEST_F(FullFrame, WarpIdentityCopiesConstantFillsAndEightRowsStopHalfway) {
  Pixels src = WarpSource(64);
  const int uA = 100, vA = 20;
  {
    TestScreen s(64, 40, Blank);
    WarpBlock(FramePtr, src.data(), 16, 16, 8, uA, vA, uA + 16, vA, uA, vA + 16, uA + 16, vA + 16);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) {
        bool inside = x >= 16 && x < 32 && y >= 8 && y < 24;
        ASSERT_EQ(s.At(x, y), inside ? src[(vA + y - 8) * 640 + uA + x - 16] : Blank) << x << "," << y;
      }
  }
  {
    TestScreen s(64, 40, Blank);
    WarpBlock(FramePtr, src.data(), 16, 0, 0, uA, vA, uA, vA, uA, vA, uA, vA);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(s.At(x, y), src[vA * 640 + uA]);
    EXPECT_EQ(s.At(16, 0), Blank);
  }
  {
    // A quadrilateral that is not a square: the first eight rows match the full block.
    TestScreen full(64, 40, Blank), half(64, 40, Blank);
    full.Install();
    WarpBlock(FramePtr, src.data(), 16, 16, 8, 300, 10, 330, 14, 290, 40, 310, 35);
    half.Install();
    WarpBlock(FramePtr, src.data(), 8, 16, 8, 300, 10, 330, 14, 290, 40, 310, 35);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(half.At(x, y), y < 16 ? full.At(x, y) : Blank) << x << "," << y;
  }
}

// Row r of a block starts at the edges' whole points and takes 16 samples at
// floor(i x du / 256), floor(i x dv / 256) from there.
TEST_F(FullFrame, WarpSamplesTheNearestSourcePixelBelowEachPosition) {
  Pixels src = WarpSource(200);
  std::mt19937 rng(8);
  auto coordinate = [&](int low, int span) { return low + static_cast<int>(rng() % span); };
  for (int trial = 0; trial < 500; ++trial) {
    int uA = coordinate(100, 400), vA = coordinate(50, 100), uB = coordinate(100, 400), vB = coordinate(50, 100);
    int uC = coordinate(100, 400), vC = coordinate(50, 100), uD = coordinate(100, 400), vD = coordinate(50, 100);
    int rows = static_cast<int>(rng() % 16) + 1;
    TestScreen s(32, 32, Blank);
    WarpBlock(FramePtr, src.data(), rows, 8, 4, uA, vA, uB, vB, uC, vC, uD, vD);
    int dLu = ((uC - uA) << 8) / 16, dLv = ((vC - vA) << 8) / 16;
    int dRu = ((uD - uB) << 8) / 16, dRv = ((vD - vB) << 8) / 16;
    for (int r = 0; r < rows; ++r) {
      int uL = ((uA << 8) + r * dLu) >> 8, vL = ((vA << 8) + r * dLv) >> 8;
      int uR = ((uB << 8) + r * dRu) >> 8, vR = ((vB << 8) + r * dRv) >> 8;
      int du = ((uR - uL) << 8) / 16, dv = ((vR - vL) << 8) / 16;
      for (int i = 0; i < 16; ++i) {
        int u = uL + ((i * du) >> 8), v = vL + ((i * dv) >> 8);
        ASSERT_EQ(s.At(8 + i, 4 + r), src[v * 640 + u]) << trial << " row " << r << " pixel " << i;
      }
    }
    EXPECT_EQ(s.At(7, 4), Blank);
    EXPECT_EQ(s.At(24, 4), Blank);
    EXPECT_EQ(s.At(8, 4 + rows), Blank);
  }
}

// The wide row offsets against the carry walk, on random pictures and
// quadrilaterals in every direction, with steps beyond the wide rows' reach too.
TEST_F(FullFrame, WideWarpMatchesTheCarryWalk) {
  std::mt19937 rng(9);
  Pixels src(static_cast<std::size_t>(640) * 300);
  for (auto& p : src) p = static_cast<std::uint16_t>(rng());
  auto coordinate = [&](int low, int span) { return low + static_cast<int>(rng() % span); };
  for (int trial = 0; trial < 2000; ++trial) {
    int u[4], v[4];
    for (int k = 0; k < 4; ++k) u[k] = coordinate(0, 640), v[k] = coordinate(0, 280);
    if (trial % 10 == 0) {
      // One edge 40 000 pixels long: a whole step of about 2500 per pixel,
      // still inside the picture's 192 000 pixels.
      int corner = coordinate(0, 4);
      u[corner] = 40000, v[corner] = v[corner] % 200;
    }
    int rows = coordinate(1, 16);
    TestScreen wide(40, 24, Blank), plain(40, 24, Blank);
    wide.Install();
    WarpBlock(FramePtr, src.data(), rows, 20, 3, u[0], v[0], u[1], v[1], u[2], v[2], u[3], v[3]);
    plain.Install();
    WarpBlockPlain(FramePtr, src.data(), rows, 20, 3, u[0], v[0], u[1], v[1], u[2], v[2], u[3], v[3]);
    ASSERT_EQ(wide.pixels, plain.pixels) << "trial " << trial;
  }
}

}  // namespace
