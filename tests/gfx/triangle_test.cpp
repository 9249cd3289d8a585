// The triangle filler: edge ownership, clipping, texture and light walks, and every width's rows against the row-by-row
// rule.
#include <gtest/gtest.h>

#include "gfx/span.h"
#include "gfx/triangle.h"
#include "gfx_test_support.h"
#include "platform/lanes.h"

namespace {

struct Corner {
  std::int32_t x, y, u, v, c;
};

void Draw(const TextureSet& tex, const Corner& a, const Corner& b, const Corner& c, FillMode mode) {
  DrawTriangle(FramePtr, tex, a.x, a.y, b.x, b.y, c.x, c.y, a.u, a.v, b.u, b.v, c.u, c.v, a.c, b.c, c.c, mode);
}

class Triangles : public testing::Test {
 protected:
  void SetUp() override { InitRasterGlobals(); }
  TracingTexture tex;
};

// Row y of a screen as a list of (x, pixel) for the pixels that differ from blank.
std::vector<std::pair<int, std::uint16_t>> Drawn(TestScreen& s, int y, std::uint16_t blank = 0) {
  std::vector<std::pair<int, std::uint16_t>> out;
  for (int x = 0; x < s.width; ++x)
    if (s.At(x, y) != blank) out.push_back({x, s.At(x, y)});
  return out;
}

TEST_F(Triangles, AllThreeOnOneRowDrawTheFirstTwoOnly) {
  TestScreen s(32, 12);
  Draw(tex.set, {10, 5, 1, 0, 0}, {2, 5, 9, 0, 0}, {30, 5, 200, 0, 0}, FillMode::Texture);
  for (int y = 0; y < 12; ++y) {
    auto row = Drawn(s, y);
    if (y != 5) {
      EXPECT_TRUE(row.empty()) << y;
      continue;
    }
    // From x = 2 (u 9) to x = 9, u stepping by (1 - 9) / 8 = -1 texel.
    ASSERT_EQ(row.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(row[i], std::make_pair(2 + i, std::uint16_t(9 - i))) << i;
  }
}

TEST_F(Triangles, SharedHorizontalEdgeIsDrawnByBoth) {
  TestScreen upper(32, 24), lower(32, 24);
  upper.Install();
  // Light 0 takes the flat fallback, so every pixel drawn is visible.
  Draw(tex.set, {10, 0, 0, 0, 0}, {0, 10, 0, 0, 0}, {20, 10, 0, 0, 0}, FillMode::ShadedTexture);
  lower.Install();
  Draw(tex.set, {0, 10, 0, 0, 0}, {20, 10, 0, 0, 0}, {10, 20, 0, 0, 0}, FillMode::ShadedTexture);
  auto a = Drawn(upper, 10), b = Drawn(lower, 10);
  EXPECT_EQ(a.size(), 20u);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(Drawn(upper, 11).empty());
  EXPECT_TRUE(Drawn(lower, 9).empty());
}

TEST_F(Triangles, SharedVerticalEdgeBelongsToTheRightTriangle) {
  TestScreen left(32, 24), right(32, 24);
  left.Install();
  Draw(tex.set, {0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, FillMode::ShadedTexture);
  right.Install();
  Draw(tex.set, {10, 0, 0, 0, 0}, {20, 10, 0, 0, 0}, {10, 10, 0, 0, 0}, FillMode::ShadedTexture);
  for (int y = 1; y < 10; ++y) {
    for (int x = 0; x < 32; ++x) EXPECT_FALSE(left.At(x, y) && right.At(x, y)) << x << "," << y;
    EXPECT_EQ(left.At(9, y), 0x0020) << y;
    EXPECT_EQ(left.At(10, y), 0) << y;
    EXPECT_EQ(right.At(10, y), 0x0020) << y;
  }
}

// Worked by hand: the edge from (-3, 0) to (0, 2) is at x = -1.5 on row 1,
// which rounds toward zero to -1; the hidden pixels advance u.
TEST_F(Triangles, LeftClipAdvancesTheTextureByTheHiddenPixels) {
  TestScreen s(32, 8);
  Draw(tex.set, {-3, 0, 0, 0, 0}, {13, 0, 64, 0, 0}, {0, 2, 0, 0, 0}, FillMode::Texture);
  std::vector<std::pair<int, std::uint16_t>> row0, row1;
  for (int x = 0; x <= 12; ++x) row0.push_back({x, std::uint16_t(12 + 4 * x)});
  const std::uint16_t us[] = {4, 9, 13, 18, 22, 27};  // (k + 1) x 1170 / 256, 1170 = 8192 / 7
  for (int x = 0; x < 6; ++x) row1.push_back({x, us[x]});
  EXPECT_EQ(Drawn(s, 0), row0);
  EXPECT_EQ(Drawn(s, 1), row1);
  for (int y = 2; y < 8; ++y) EXPECT_TRUE(Drawn(s, y).empty()) << y;
}

// Clipping must give exactly what drawing the whole triangle shows on a larger
// screen. A shift in y changes nothing about the edges; to shift in x without
// changing the rounding, the clipped edge is vertical.
TEST_F(Triangles, ClippedTrianglesShowTheirVisiblePartUnchanged) {
  struct Case {
    const char* what;
    Corner a, b, c;
    int dx, dy;  // where the same triangle lies whole on the larger screen
  };
  const Case cases[] = {
      {"partly above", {5, -9, 10, 200, 250}, {40, 6, 250, 30, 20}, {17, 20, 90, 60, 130}, 0, 16},
      {"partly left", {-7, 1, 200, 10, 240}, {-7, 18, 20, 250, 100}, {30, 9, 120, 90, 3}, 16, 0},
      {"partly above and left", {-11, -5, 3, 3, 200}, {-11, 14, 100, 250, 30}, {25, -2, 240, 40, 90}, 16, 16},
      {"below the bottom", {3, 4, 0, 0, 0}, {40, 10, 255, 0, 255}, {20, 70, 128, 255, 128}, 0, 0},
      {"past the right", {10, 2, 0, 0, 0}, {70, 8, 255, 40, 255}, {20, 18, 30, 255, 40}, 0, 0},
  };
  for (FillMode mode : {FillMode::Texture, FillMode::LitTexture, FillMode::Additive}) {
    for (const Case& c : cases) {
      TestScreen clipped(48, 24);
      Draw(tex.set, c.a, c.b, c.c, mode);
      EXPECT_TRUE(clipped.GuardIntact()) << c.what;
      TestScreen whole(128, 112);
      Draw(tex.set, {c.a.x + c.dx, c.a.y + c.dy, c.a.u, c.a.v, c.a.c},
           {c.b.x + c.dx, c.b.y + c.dy, c.b.u, c.b.v, c.b.c}, {c.c.x + c.dx, c.c.y + c.dy, c.c.u, c.c.v, c.c.c}, mode);
      int visible = 0;
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
          ASSERT_EQ(clipped.At(x, y), whole.At(x + c.dx, y + c.dy))
              << c.what << " mode " << mode << " at " << x << "," << y;
          visible += clipped.At(x, y) != 0;
        }
      EXPECT_GT(visible, 40) << c.what;
    }
  }
}

TEST_F(Triangles, EntirelyOffScreenDrawsNothing) {
  const Corner cases[][3] = {
      {{0, 24, 0, 0, 0}, {20, 30, 0, 0, 0}, {5, 40, 0, 0, 0}},
      {{0, -20, 0, 0, 0}, {20, -1, 0, 0, 0}, {5, -5, 0, 0, 0}},
      {{-20, 0, 0, 0, 0}, {-1, 10, 0, 0, 0}, {-5, 20, 0, 0, 0}},
      {{32, 0, 0, 0, 0}, {60, 10, 0, 0, 0}, {40, 20, 0, 0, 0}},
  };
  for (const auto& t : cases) {
    TestScreen s(32, 24, 0x1111);
    Draw(tex.set, t[0], t[1], t[2], FillMode::ShadedTexture);
    for (int y = 0; y < 24; ++y) EXPECT_EQ(Drawn(s, y, 0x1111).size(), 0u) << t[0].x << "," << t[0].y;
    EXPECT_TRUE(s.GuardIntact());
  }
}

// A face just in front of the eye projects far outside the screen. Triangles
// 2^22 pixels or more across are left out before anything is read; smaller
// ones, however far out, draw exactly their visible part.
TEST_F(Triangles, HugeTrianglesAreLeftOutAndLargeOnesStillCoverTheScreen) {
  const struct {
    const char* what;
    Corner a, b, c;
    FillMode mode;
  } leftOut[] = {
      {"tall, textured",
       {3, -2147473220, 0, 0, 0},
       {20, 2147446217, 255, 255, 0},
       {10, 5, 128, 30, 0},
       FillMode::Texture},
      {"wide, lit",
       {-2147483647, 2, 0, 0, 10},
       {2147483647, 10, 255, 0, 200},
       {5, 20, 100, 255, 90},
       FillMode::LitTexture},
      {"just 2^22 tall", {0, -4194300, 0, 0, 0}, {20, 4, 255, 0, 0}, {10, 20, 0, 255, 0}, FillMode::Additive},
      {"just 2^22 wide", {-4194294, 0, 0, 0, 0}, {6, 10, 255, 0, 0}, {10, 20, 0, 255, 0}, FillMode::Texture},
      {"far out, small",
       {1 << 30, 0, 0, 0, 0},
       {(1 << 30) + 900, 10, 255, 0, 0},
       {(1 << 30) + 5, 20, 0, 255, 0},
       FillMode::Texture},
  };
  for (const auto& t : leftOut) {
    TestScreen s(32, 24, 0x1111);
    Draw(tex.set, t.a, t.b, t.c, t.mode);
    for (int y = 0; y < 24; ++y) ASSERT_EQ(Drawn(s, y, 0x1111).size(), 0u) << t.what << ", row " << y;
    EXPECT_TRUE(s.GuardIntact()) << t.what;
  }
  // Just under the limit every pixel is covered, in the flat fallback colour.
  TestScreen s(32, 24, 0x1111);
  Draw(tex.set, {-2000000, -10, 0, 0, 0}, {2000000, -10, 0, 0, 0}, {0, 2000000, 0, 0, 0}, FillMode::ShadedTexture);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(s.At(x, y), 0x0020) << x << "," << y;
  EXPECT_TRUE(s.GuardIntact());
}

// The lit texture through the tracing texture: a pixel is its light level << 8 | u.
// Worked by hand: side A runs from (0, 0) light 16 to (0, 4) light 64, so its
// light steps by (48 << 8) / 4 = 3072 a row; side B runs to (9, 4) light 200 and
// u 128, stepping x by 576, light by 11776 and u by 8192 a row; v grows by 16 a
// row on both. On row y the span starts at light 16 + 12y and steps light by
// ((cb - ca) << 8) / width.
TEST_F(Triangles, GouraudLightFollowsTheEdgesAndTheSpan) {
  TestScreen s(16, 8);
  Draw(tex.set, {0, 0, 0, 0, 16}, {0, 4, 0, 64, 64}, {9, 4, 128, 64, 200}, FillMode::LitTexture);
  const std::vector<std::vector<std::uint16_t>> rows = {
      {},
      {0x1C00, 0x2D10},                                  // light 28 to 62 over 2: 4352
      {0x2800, 0x3910, 0x4A20, 0x5B30},                  // 40 to 108 over 4: 4352
      {0x3400, 0x4510, 0x5620, 0x6730, 0x7840, 0x8950},  // 52 to 154 over 6: 4352
      // 64 to 200 over 9: light 34816 / 9 = 3868 and u 32768 / 9 = 3640 a pixel
      {0x4000, 0x4F0E, 0x5E1C, 0x6D2A, 0x7C38, 0x8B47, 0x9A55, 0xA963, 0xB871},
  };
  for (int y = 0; y < 8; ++y) {
    std::vector<std::pair<int, std::uint16_t>> want;
    if (y < static_cast<int>(rows.size()))
      for (std::size_t x = 0; x < rows[y].size(); ++x) want.push_back({static_cast<int>(x), rows[y][x]});
    EXPECT_EQ(Drawn(s, y), want) << "row " << y;
  }
}

TEST_F(Triangles, DarkFacesFallBackToTheFlatRamp) {
  struct Case {
    FillMode mode;
    Corner a, b, c;
    bool flat;
    int topLevel;
  };
  const Case cases[] = {
      {FillMode::ShadedTexture, {0, 0, 40, 0, 1}, {20, 0, 60, 0, 1}, {0, 10, 40, 0, 1}, true, 0},   // sum 3
      {FillMode::ShadedTexture, {0, 0, 40, 0, 2}, {20, 0, 60, 0, 1}, {0, 10, 40, 0, 1}, false, 1},  // sum 4: level 1
      {FillMode::LitTexture, {0, 0, 40, 0, 0}, {20, 0, 60, 0, 0}, {0, 10, 40, 0, 3}, true, 0},
      {FillMode::LitTexture, {0, 0, 40, 0, 0}, {20, 0, 60, 0, 4}, {0, 10, 40, 0, 0}, false, 4},
  };
  for (const Case& c : cases) {
    TestScreen s(32, 16);
    Draw(tex.set, c.a, c.b, c.c, c.mode);
    int count = 0;
    for (int y = 0; y < 16; ++y)
      for (auto [x, p] : Drawn(s, y)) {
        ++count;
        if (c.flat) {
          ASSERT_EQ(p, 0x0020) << c.mode << " " << x << "," << y;
        } else {
          // Textured: the shade entry of u (40 to 59) at a low level.
          ASSERT_GE(p & 255, 40);
          ASSERT_LE(p >> 8, c.topLevel);
        }
      }
    EXPECT_GT(count, 100);
    if (!c.flat && c.mode == FillMode::ShadedTexture) {
      EXPECT_EQ(s.At(0, 0), 0x0100 | 40);  // level (2 + 1 + 1) / 3 = 1
    }
  }
}

TEST_F(Triangles, AdditiveModesOverBlackAndWhite) {
  struct Case {
    std::uint16_t texel, background, expected;
  };
  const Case cases[] = {
      {0xFFFF, 0x0000, 0xF7DE}, {0x0821, 0x0000, 0x0000}, {0x1084, 0x0000, 0x1084}, {0x1234, 0x0000, 0x1214},
      {0x1084, 0xFFFF, 0xFFFF}, {0x0000, 0xFFFF, 0xF7DE}, {0x0821, 0xFFFF, 0xF7DE},
  };
  std::vector<std::uint16_t> texels(65536);
  TextureSet flat = tex.set;
  flat.texels = texels.data();
  for (FillMode mode : {FillMode::Additive, FillMode::Billboard})
    for (const Case& c : cases) {
      std::fill(texels.begin(), texels.end(), c.texel);
      TestScreen s(16, 8, c.background);
      Draw(flat, {0, 0, 0, 0, 0}, {16, 0, 255, 0, 0}, {0, 8, 0, 255, 0}, mode);
      EXPECT_EQ(s.At(0, 0), c.expected) << mode << " " << std::hex << c.texel;
      EXPECT_EQ(s.At(7, 3), c.expected) << mode << " " << std::hex << c.texel;
      EXPECT_EQ(s.At(15, 7), c.background);  // outside the triangle
    }
}

// The carries of the texture walk must sample exactly floor(u / 256), floor(v / 256).
TEST_F(Triangles, SpanSamplesTheNearestTexelBelowEachPosition) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 2000; ++trial) {
    int n = static_cast<int>(rng() % 60) + 1;
    auto endpoint = [&] { return static_cast<std::int32_t>(rng() % (256 * 256)); };
    std::int32_t u0 = endpoint(), u1 = endpoint(), v0 = endpoint(), v1 = endpoint();
    std::int32_t c0 = endpoint(), c1 = endpoint();
    SpanStart s{u0, v0, c0, (u1 - u0) / n, (v1 - v0) / n, (c1 - c0) / n};
    std::vector<std::uint16_t> five(n), seven(n);
    FillSpanPlain(five.data(), n, tex.set, FillMode::Texture, 0, s);
    FillSpanPlain(seven.data(), n, tex.set, FillMode::LitTexture, 0, s);
    for (int k = 0; k < n; ++k) {
      std::int32_t u = (u0 + k * s.du) >> 8, v = (v0 + k * s.dv) >> 8, c = (c0 + k * s.dc) >> 8;
      ASSERT_EQ(five[k], u | v << 8) << trial << " " << k;
      ASSERT_EQ(seven[k], c << 8 | u) << trial << " " << k;
    }
  }
}

// Pair stores, wide fills and the paired path's texture walk give what one
// pixel per store with the carry walk gives.
TEST_F(Triangles, PairedSpanStoresMatchSinglePixelStores) {
  std::mt19937 rng(11);
  std::vector<std::uint16_t> randomTexels(65536), randomShade(65536);
  std::vector<std::uint8_t> randomIndices(65536);
  for (auto& t : randomTexels) t = static_cast<std::uint16_t>(rng());
  for (auto& t : randomShade) t = static_cast<std::uint16_t>(rng());
  for (auto& t : randomIndices) t = static_cast<std::uint8_t>(rng());
  std::vector<std::uint16_t> ramp(tex.ramp);
  ramp[0] = 0x5A5A;
  TextureSet random{randomIndices.data(), randomTexels.data(), randomShade.data(), ramp.data()};
  for (int trial = 0; trial < 3000; ++trial) {
    FillMode mode = std::vector<FillMode>{FillMode::Texture,  FillMode::ShadedTexture, FillMode::LitTexture,
                                          FillMode::Additive, FillMode::Billboard,     FillMode::Flat}[rng() % 6];
    int n = static_cast<int>(rng() % 70), offset = static_cast<int>(rng() % 4);
    auto endpoint = [&] { return static_cast<std::int32_t>(rng() % (256 * 256)); };
    std::int32_t u0 = endpoint(), v0 = endpoint(), c0 = endpoint();
    std::int32_t u1 = endpoint(), v1 = endpoint();
    if (trial % 3 == 0) {
      // u runs past either side of the texture while v stays clear of its first
      // and last rows: the offset then wraps to the neighbouring row, still inside.
      v0 = 8 * 256 + v0 % (240 * 256), v1 = 8 * 256 + v1 % (240 * 256);
      u0 += static_cast<std::int32_t>(rng() % 2048);
      u1 += static_cast<std::int32_t>(rng() % 4096) - 2048;
    }
    int steps = std::max(n, 1);
    SpanStart s{u0, v0, c0, (u1 - u0) / steps, (v1 - v0) / steps, (endpoint() - c0) / steps};
    std::uint32_t level = rng() % 256;
    std::vector<std::uint16_t> wide(80), plain(80);
    for (auto& p : wide) p = static_cast<std::uint16_t>(rng());
    plain = wide;
    FillSpan(wide.data() + offset, n, random, mode, level, s);
    FillSpanPlain(plain.data() + offset, n, random, mode, level, s);
    ASSERT_EQ(wide, plain) << "mode " << mode << " n " << n << " offset " << offset;
  }
}

// Edges walked four rows a step draw exactly what the row-by-row walk draws:
// triangles of one row up to taller than the screen, clipped on every side, on
// a screen whose last rows reach the end of the edge tables and one past it.
TEST_F(Triangles, EdgesWalkedByFourMatchRowByRow) {
  std::mt19937 rng(17);
  for (int height : {480, 1020, 1021, 1022}) {
    TestScreen fast(96, height), plain(96, height);
    for (int trial = 0; trial < 400; ++trial) {
      const FillMode mode = std::vector<FillMode>{FillMode::Texture, FillMode::ShadedTexture, FillMode::LitTexture,
                                                  FillMode::Additive, FillMode::Flat}[rng() % 5];
      const int tall = std::vector<int>{1, 2, 3, 5, 8, 40, height, 1024, 1500}[rng() % 9];
      auto corner = [&] {
        return Corner{static_cast<std::int32_t>(rng() % 160) - 32, static_cast<std::int32_t>(rng() % (tall + 1)),
                      static_cast<std::int32_t>(rng() % 256), static_cast<std::int32_t>(rng() % 256),
                      static_cast<std::int32_t>(rng() % 64)};
      };
      const std::int32_t shift = static_cast<std::int32_t>(rng() % (height + 200)) - 100;
      Corner a = corner(), b = corner(), c = corner();
      a.y += shift, b.y += shift, c.y += shift;
      if (trial % 7 == 0) a.y = b.y = c.y = shift;  // one row
      for (TestScreen* s : {&fast, &plain}) {
        // The four-row walk alone: the rows are then set up one by one.
        CpuFeaturesGuard paths(CpuWidth::Plain);
        SetCpuFlag(&CpuFeatures::lanes128, s == &fast);
        s->Install();
        Draw(tex.set, a, b, c, mode);
      }
      ASSERT_EQ(fast.pixels, plain.pixels) << "height " << height << " trial " << trial;
    }
  }
}

// Rows set up sixteen at a time (with 512-bit lanes) draw exactly what the
// row-by-row set-up draws: every mode, triangles of one row up to taller than
// the edge tables, spans of one pixel up to far wider than the screen, clipped
// on every side, with texture and light steps of both signs.
TEST_F(Triangles, RowsSetUpSixteenAtOnceMatchRowByRow) {
  std::mt19937 rng(29);
  for (const auto& [width, height] : {std::pair{96, 360}, std::pair{640, 1021}}) {
    TestScreen lanes(width, height), plain(width, height);
    for (int trial = 0; trial < 1500; ++trial) {
      const FillMode mode = std::vector<FillMode>{FillMode::Texture, FillMode::ShadedTexture, FillMode::LitTexture,
                                                  FillMode::Additive, FillMode::Flat}[rng() % 5];
      const int tall = std::vector<int>{1, 2, 3, 15, 16, 17, 40, height, 1024, 1500}[rng() % 10];
      const int wide = std::vector<int>{1, 2, 8, 100, width, 5000}[rng() % 6];
      auto corner = [&] {
        return Corner{static_cast<std::int32_t>(rng() % (wide + 1)), static_cast<std::int32_t>(rng() % (tall + 1)),
                      static_cast<std::int32_t>(rng() % 256), static_cast<std::int32_t>(rng() % 256),
                      static_cast<std::int32_t>(rng() % 256)};
      };
      const std::int32_t dx = static_cast<std::int32_t>(rng() % (width + wide + 2)) - wide - 1;
      const std::int32_t dy = static_cast<std::int32_t>(rng() % (height + tall + 2)) - tall - 1;
      Corner a = corner(), b = corner(), c = corner();
      for (Corner* k : {&a, &b, &c}) k->x += dx, k->y += dy;
      for (TestScreen* s : {&lanes, &plain}) {
        CpuFeaturesGuard paths(s == &plain ? CpuWidth::Plain : ChosenCpuWidth());
        s->Install();
        Draw(tex.set, a, b, c, mode);
      }
      ASSERT_EQ(lanes.pixels, plain.pixels) << width << " x " << height << " trial " << trial;
    }
    EXPECT_TRUE(lanes.GuardIntact());
  }
}

// The reciprocal division gives the truncating quotient, at the edges of its
// reach and past them.
TEST_F(Triangles, SpanStepIsTheTruncatingQuotient) {
  std::mt19937 rng(5);
  const std::int32_t reach = (1 << 22) - 1;
  std::vector<std::int32_t> numerators = {
      0,      1,     -1,     255,       -255,       256,       -256,          65280,
      -65280, reach, -reach, reach + 1, -reach - 1, INT32_MAX, INT32_MIN + 1, INT32_MIN};
  for (std::int32_t width = -3; width <= 1100; ++width) {
    if (width == 0) continue;
    for (int k = 0; k < 40; ++k) numerators.push_back(static_cast<std::int32_t>(rng() % (2 * reach + 1)) - reach);
    numerators.push_back(width * 255), numerators.push_back(-width * 256 + 1), numerators.push_back(width * 511 - 1);
    for (std::int32_t n : numerators) {
      if (n == INT32_MIN && width == -1) continue;
      ASSERT_EQ(SpanStep(n, width), n / width) << n << " / " << width;
    }
    numerators.resize(16);
  }
}

}  // namespace
