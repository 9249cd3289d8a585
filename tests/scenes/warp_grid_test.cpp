// The eight-wide grid builders against the point-by-point rule, and the vector
// sine and cosine where their rounded results turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "assets/frame_clock.h"
#include "platform/lanes.h"
#include "platform/lanes_trig.h"
#include "scenes/warp_grid.h"

namespace {

bool HasLanes512() { return ChosenCpuWidth() >= CpuWidth::Avx512; }

std::vector<std::pair<std::int32_t, std::int32_t>> Grid() {
  std::vector<std::pair<std::int32_t, std::int32_t>> points;
  for (const auto& column : WarpGrid)
    for (const WarpPoint& p : column) points.emplace_back(p.u, p.v);
  return points;
}

// Every tick of both scenes and well beyond.
TEST(WarpGrids, EightWideBuildersGiveThePlainGridAtEveryTick) {
  if (!HasLanes512()) GTEST_SKIP() << "no 512-bit lanes on this processor";
  CpuFeaturesGuard paths(CpuWidth::Avx512);
  struct Builder {
    const char* name;
    void (*wide)();
    void (*plain)();
  };
  for (const Builder& b : {Builder{"ripple", BuildRippleGrid, BuildRippleGridPlain},
                           Builder{"swirl", BuildSwirlGrid, BuildSwirlGridPlain}}) {
    for (std::int32_t tick = 0; tick < 6000; ++tick) {
      SceneTicks.store(tick);
      b.plain();
      const auto plain = Grid();
      std::memset(WarpGrid, 0xA5, sizeof WarpGrid);
      b.wide();
      ASSERT_TRUE(Grid() == plain) << b.name << " at tick " << tick;
    }
  }
  SceneTicks.store(0);
}

#if defined(VYR_X86)
// x from which sin(x) x scale (cos with Cosine) lies within a few units in the
// last place of every whole number it reaches, with neighbours on both sides.
template <bool Cosine>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void CheckBoundaries(double scale) {
  std::vector<double> xs;
  for (int n = -static_cast<int>(scale); n <= static_cast<int>(scale); ++n) {
    const double base = Cosine ? std::acos(n / scale) : std::asin(n / scale);
    for (double x : {base, base + 2 * M_PI, base - 6 * M_PI, Cosine ? -base : M_PI - base}) {
      double below = x, above = x;
      xs.push_back(x);
      for (int step = 0; step < 4; ++step) {
        below = std::nextafter(below, -1e9), above = std::nextafter(above, 1e9);
        xs.push_back(below), xs.push_back(above);
      }
    }
  }
  while (xs.size() % 8) xs.push_back(0.5);
  for (std::size_t i = 0; i < xs.size(); i += 8) {
    alignas(32) std::int32_t got[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(got), TruncatedTrigLanes<Cosine>(_mm512_loadu_pd(&xs[i]), scale));
    for (int lane = 0; lane < 8; ++lane) {
      const double x = xs[i + lane];
      ASSERT_EQ(got[lane], static_cast<std::int32_t>((Cosine ? std::cos(x) : std::sin(x)) * scale))
          << (Cosine ? "cos" : "sin") << " at " << x;
    }
  }
}

TEST(WarpGrids, VectorSineAndCosineRoundAsTheLibraryAtEveryBoundary) {
  if (!HasLanes512()) GTEST_SKIP() << "no 512-bit lanes on this processor";
  CheckBoundaries<false>(30);
  CheckBoundaries<true>(20);
}
#endif

}  // namespace
