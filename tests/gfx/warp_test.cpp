// Every width of WarpBlock held pixel for pixel against the carry walk, on the
// shapes the scenes give it, with the picture fenced by unreadable pages.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "assets/frame_clock.h"
#include "gfx/warp.h"
#include "gfx_test_support.h"
#include "scenes/warp_grid.h"

namespace {

using Pixels = std::vector<std::uint16_t>;

constexpr std::uint16_t Blank = 0xFFFF;

struct Quad {
  std::int32_t rows, u[4], v[4];
};

// The lowest and highest source offsets a block samples, by the row rule.
std::pair<std::int32_t, std::int32_t> NamedRange(const Quad& q) {
  std::int32_t low = INT32_MAX, high = INT32_MIN;
  const std::int32_t dLu = ((q.u[2] - q.u[0]) << 8) / 16, dLv = ((q.v[2] - q.v[0]) << 8) / 16;
  const std::int32_t dRu = ((q.u[3] - q.u[1]) << 8) / 16, dRv = ((q.v[3] - q.v[1]) << 8) / 16;
  for (std::int32_t r = 0; r < q.rows; ++r) {
    std::int32_t uL = ((q.u[0] << 8) + r * dLu) >> 8, vL = ((q.v[0] << 8) + r * dLv) >> 8;
    std::int32_t uR = ((q.u[1] << 8) + r * dRu) >> 8, vR = ((q.v[1] << 8) + r * dRv) >> 8;
    std::int32_t du = ((uR - uL) << 8) / 16, dv = ((vR - vL) << 8) / 16;
    for (std::int32_t i = 0; i < 16; ++i) {
      std::int32_t offset = (vL + ((i * dv) >> 8)) * 640 + uL + ((i * du) >> 8);
      low = std::min(low, offset), high = std::max(high, offset);
    }
  }
  return {low, high};
}

// Room for a picture between two unreadable pages; a run of its pixels is
// placed right after the first page or right before the second.
class FencedSource {
 public:
  explicit FencedSource(std::size_t pixels) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    inner_ = (pixels * 2 + page_ - 1) / page_ * page_;
    void* map = mmap(nullptr, inner_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(map, MAP_FAILED);
    base_ = static_cast<std::uint8_t*>(map);
    EXPECT_EQ(mprotect(base_, page_, PROT_NONE), 0);
    EXPECT_EQ(mprotect(base_ + page_ + inner_, page_, PROT_NONE), 0);
  }
  ~FencedSource() { munmap(base_, inner_ + 2 * page_); }
  FencedSource(const FencedSource&) = delete;
  FencedSource& operator=(const FencedSource&) = delete;

  // Copies pixels low .. high of the picture against one fence; returns where
  // pixel 0 would be (the block reads only low .. high from there).
  const std::uint16_t* Place(const Pixels& picture, std::int32_t low, std::int32_t high, bool fenceAfter) {
    const std::size_t bytes = static_cast<std::size_t>(high - low + 1) * 2;
    std::uint8_t* first = fenceAfter ? base_ + page_ + inner_ - bytes : base_ + page_;
    std::memcpy(first, picture.data() + low, bytes);
    return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<std::uintptr_t>(first) -
                                                  static_cast<std::uintptr_t>(low) * 2);
  }

 private:
  std::uint8_t* base_ = nullptr;
  std::size_t page_ = 0, inner_ = 0;
};

class WarpWidthsTest : public testing::Test {
 protected:
  void SetUp() override { InitRasterGlobals(); }
  CpuFeaturesGuard paths;
};

enum class Shape { Ripple, Swirl, Mirrored, Corner, Anywhere, Stretched, Steep, Outside };

// A quadrilateral of the given kind inside a 640 x height picture.
Quad MakeQuad(Shape shape, std::mt19937& rng, int height) {
  auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
  auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  Quad q{};
  q.rows = whole(0, 3) == 0 ? 8 : whole(1, 16);
  double cu = uniform(40, 600), cv = uniform(40, height - 40.0);
  switch (shape) {
    case Shape::Ripple:
      // 16-pixel steps with each corner moved a few pixels.
      for (int k = 0; k < 4; ++k) {
        q.u[k] = static_cast<int>(cu) + (k & 1) * 16 + whole(-7, 7);
        q.v[k] = static_cast<int>(cv) + (k >> 1) * 16 + whole(-3, 3);
      }
      break;
    case Shape::Swirl:
    case Shape::Mirrored: {
      // Rotated by any angle and zoomed; mirrored swaps the corners left to right.
      double angle = uniform(0, 6.2832), zoom = shape == Shape::Swirl ? uniform(0.05, 0.6) : uniform(0.3, 1.5);
      for (int k = 0; k < 4; ++k) {
        double x = ((k & 1) ^ (shape == Shape::Mirrored ? 1 : 0)) * 16 - 8, y = (k >> 1) * 16 - 8;
        q.u[k] = static_cast<int>(std::lround(cu + zoom * (x * std::cos(angle) - y * std::sin(angle))));
        q.v[k] = static_cast<int>(std::lround(cv + zoom * (x * std::sin(angle) + y * std::cos(angle))));
      }
      break;
    }
    case Shape::Corner: {
      // Touching the picture's first or last pixel: corners pressed into one
      // end, spread for windows of 4 rows of 32, 8 of 16 or 2 of 64.
      const bool last = whole(0, 1) == 1;
      const int spread = whole(0, 2), spreadU = spread == 0 ? 24 : spread == 1 ? 12 : 60;
      const int spreadV = spread == 0 ? 3 : spread == 1 ? 7 : 1;
      for (int k = 0; k < 4; ++k) {
        int u = whole(0, spreadU), v = whole(0, spreadV);
        q.u[k] = last ? 639 - u : u;
        q.v[k] = last ? height - 1 - v : v;
      }
      q.u[whole(0, 3)] = last ? 639 : 0;
      q.v[whole(0, 3)] = last ? height - 1 : 0;
      break;
    }
    case Shape::Anywhere:
      for (int k = 0; k < 4; ++k) q.u[k] = whole(0, 639), q.v[k] = whole(0, height - 1);
      break;
    case Shape::Stretched: {
      // Rows 32 to 70 source pixels long, nearly level: past a window of
      // 4 rows of 32, inside or just past one of 2 rows of 64.
      const int length = whole(32, 70) * (whole(0, 1) ? 1 : -1);
      for (int k = 0; k < 4; ++k) {
        q.u[k] = static_cast<int>(cu) + (k & 1) * length + whole(-2, 2);
        q.v[k] = static_cast<int>(cv) + (k >> 1) * whole(0, 3) + whole(0, 1);
      }
      break;
    }
    case Shape::Steep: {
      // Rows up to 17 source pixels across and 9 down, the block's columns
      // short: inside or just past a window of 8 rows of 16.
      const int across = whole(-17, 17), down = whole(-9, 9), columnU = whole(-2, 2), columnV = whole(-2, 2);
      for (int k = 0; k < 4; ++k) {
        q.u[k] = static_cast<int>(cu) + (k & 1) * across + (k >> 1) * columnU + whole(-1, 1);
        q.v[k] = static_cast<int>(cv) + (k & 1) * down + (k >> 1) * columnV + whole(-1, 1);
      }
      break;
    }
    case Shape::Outside:
      // One corner past the picture's last column (the next row in memory),
      // the others near it: a block the scenes never give, sampled as named.
      for (int k = 0; k < 4; ++k) q.u[k] = whole(600, 639), q.v[k] = whole(0, height - 2);
      q.u[whole(0, 3)] = whole(640, 700);
      return q;
  }
  for (int k = 0; k < 4; ++k) q.u[k] = std::clamp(q.u[k], 0, 639), q.v[k] = std::clamp(q.v[k], 0, height - 1);
  return q;
}

TEST_F(WarpWidthsTest, EveryWidthMatchesTheCarryWalkWithTheSourceFenced) {
  constexpr int Height = 120;
  std::mt19937 rng(31);
  Pixels picture(640 * Height);
  for (auto& p : picture) p = static_cast<std::uint16_t>(rng());
  const Shape shapes[] = {Shape::Ripple,   Shape::Swirl,     Shape::Mirrored, Shape::Corner,
                          Shape::Anywhere, Shape::Stretched, Shape::Steep,    Shape::Outside};
  const char* names[] = {"ripple", "swirl", "mirrored", "corner", "anywhere", "stretched", "steep", "outside"};
  FencedSource fenced(picture.size());
  for (int s = 0; s < 8; ++s) {
    for (int trial = 0; trial < 600; ++trial) {
      const Quad q = MakeQuad(shapes[s], rng, Height);
      TestScreen plain(40, 20, Blank);
      WarpBlockPlain(FramePtr, picture.data(), q.rows, 20, 2, q.u[0], q.v[0], q.u[1], q.v[1], q.u[2], q.v[2], q.u[3],
                     q.v[3]);
      // Told the picture, a block inside it may read all of it; one outside,
      // or any block not told, only its samples.
      for (bool told : {true, false}) {
        const auto [low, high] = told && shapes[s] != Shape::Outside
                                     ? std::pair<std::int32_t, std::int32_t>(0, 640 * Height - 1)
                                     : NamedRange(q);
        for (bool fenceAfter : {true, false}) {
          const std::uint16_t* source = fenced.Place(picture, low, high, fenceAfter);
          for (CpuWidth width : CpuWidthsToTest()) {
            SetCpuFeatures(CpuFeaturesUpTo(width));
            TestScreen wide(40, 20, Blank);
            if (told)
              WarpPictureBlock(FramePtr, source, Height, q.rows, 20, 2, q.u[0], q.v[0], q.u[1], q.v[1], q.u[2], q.v[2],
                               q.u[3], q.v[3]);
            else
              WarpBlock(FramePtr, source, q.rows, 20, 2, q.u[0], q.v[0], q.u[1], q.v[1], q.u[2], q.v[2], q.u[3],
                        q.v[3]);
            ASSERT_EQ(wide.pixels, plain.pixels) << names[s] << " trial " << trial << " told " << told << " "
                                                 << CpuWidthName(width) << " fence after " << fenceAfter;
          }
        }
      }
    }
  }
}

// The scenes' own grids over the whole band, every width against the carry
// walk: blocks at every edge of the band (the last row of blocks 8 rows high),
// grid points pressed against the picture's borders, over the scenes' length.
TEST_F(WarpWidthsTest, ScenesGridsMatchTheCarryWalkOverTheWholeBand) {
  std::mt19937 rng(5);
  Pixels picture(640 * 360);
  for (auto& p : picture) p = static_cast<std::uint16_t>(rng());
  for (auto build : {BuildRippleGrid, BuildSwirlGrid}) {
    for (std::int32_t tick = 0; tick < 3400; tick += 170) {
      SceneTicks.store(tick);
      build();
      TestScreen plain(640, 360, Blank);
      for (int i = 0; i < WarpGridColumns - 1; ++i)
        for (int j = 0; j < WarpGridRows - 1; ++j) {
          const WarpPoint &a = WarpGrid[i][j], &b = WarpGrid[i + 1][j], &c = WarpGrid[i][j + 1],
                          &d = WarpGrid[i + 1][j + 1];
          WarpBlockPlain(FramePtr, picture.data(), j == WarpGridRows - 2 ? 8 : 16, 16 * i, 16 * j, a.u, a.v, b.u, b.v,
                         c.u, c.v, d.u, d.v);
        }
      for (CpuWidth width : CpuWidthsToTest()) {
        SetCpuFeatures(CpuFeaturesUpTo(width));
        TestScreen wide(640, 360, Blank);
        DrawWarpGrid(picture.data());
        ASSERT_EQ(wide.pixels, plain.pixels) << "tick " << tick << " " << CpuWidthName(width);
      }
    }
  }
  SceneTicks.store(0);
}

}  // namespace
