// Full-frame raster operations on the 640 x 360 band, each beside a plain copy of
// the band's 460 800 bytes so that they can be read as multiples of the copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "assets/frame_clock.h"
#include "display/display.h"
#include "gfx/blend.h"
#include "gfx/colour_tables.h"
#include "gfx/mask.h"
#include "gfx/pcx_loader.h"
#include "gfx/sprite.h"
#include "gfx/triangle.h"
#include "gfx/warp.h"
#include "platform/cpu.h"
#include "platform/lanes.h"
#include "scenes/warp_grid.h"

namespace {

constexpr int BandWidth = 640, BandHeight = 360;
constexpr std::size_t BandPixels = BandWidth * BandHeight;
constexpr std::uint32_t BandBytes = BandPixels * 2;  // 460 800

struct Band {
  std::vector<std::uint16_t> frame = std::vector<std::uint16_t>(BandPixels);
  std::vector<std::uint16_t> picture = std::vector<std::uint16_t>(BandPixels);
  std::vector<std::uint16_t> white = std::vector<std::uint16_t>(BandPixels, 0xFFFF);
  std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(BandPixels);
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(65536);
  std::vector<std::uint16_t> texels = std::vector<std::uint16_t>(65536);
  std::vector<std::uint16_t> shade = std::vector<std::uint16_t>(65536);
  std::vector<std::uint16_t> ramp = std::vector<std::uint16_t>(256);
  TextureSet texture{};

  Band() {
    std::mt19937 rng(1);
    for (auto& p : frame) p = static_cast<std::uint16_t>(rng());
    // A picture with some black (transparent) pixels, as the scenes' pictures have.
    for (auto& p : picture) p = rng() % 8 == 0 ? 0 : static_cast<std::uint16_t>(rng());
    for (auto& m : mask) m = static_cast<std::uint8_t>(rng());
    for (auto& c : PcxPalette) c = static_cast<std::uint8_t>(rng() % 64);
    for (auto& i : indices) i = static_cast<std::uint8_t>(rng());
    InitColourTables();
    PaletteToRgb565(indices.data(), texels.data(), 65536 * 2);
    BuildShadeTable(shade.data());
    BuildLightRamp(ramp.data());
    texture = {indices.data(), texels.data(), shade.data(), ramp.data()};
    ScreenWidth = BandWidth;
    ScreenHeight = BandHeight;
    FramePtr = frame.data();
  }
};

Band& TheBand() {
  static Band band;
  return band;
}

// With --benchmark_repetitions=N each benchmark also reports its fastest
// repetition: on a machine busy with other work, the figure to compare.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// The paths at the width of the benchmark's first argument (0 plain, 1 128-bit
// lanes alone, 2 avx2, 3 avx512) for its whole run; false, and the benchmark skipped, where the
// processor lacks the width.
bool AtWidth(benchmark::State& state, CpuFeaturesGuard&, int argument = 0) {
  const auto width = static_cast<CpuWidth>(state.range(argument));
  if (width > WidestCpuWidth()) {
    state.SkipWithError("the processor lacks the width");
    return false;
  }
  SetCpuFeatures(CpuFeaturesUpTo(width));
  return true;
}

void Widths(benchmark::internal::Benchmark* b) {
  b->ArgName("width")->DenseRange(0, 3)->ComputeStatistics("min", Fastest);
}

void Done(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * BandBytes);
}

void BM_Memcpy(benchmark::State& state) {
  Band& b = TheBand();
  for (auto _ : state) {
    std::memcpy(b.frame.data(), b.picture.data(), BandBytes);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_Memcpy)->ComputeStatistics("min", Fastest);

// The fade the scenes run: the frame towards white, in place.
void BM_BlendFrames(benchmark::State& state) {
  Band& b = TheBand();
  CpuFeaturesGuard paths;
  CpuFeatures f = Cpu;
  f.mmx = static_cast<std::uint8_t>(state.range(0));
  SetCpuFeatures(f);
  for (auto _ : state) {
    BlendFrames(FramePtr, FramePtr, b.white.data(), 100, BandBytes);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_BlendFrames)->ArgName("lanes")->Arg(1)->Arg(0)->ComputeStatistics("min", Fastest);

// The blend on 128-bit registers, as taken where 256-bit ones are missing.
void BM_BlendFramesLanes128(benchmark::State& state) {
  Band& b = TheBand();
  CpuFeaturesGuard paths;
  CpuFeatures f = Cpu;
  f.lanes256 = 0;
  SetCpuFeatures(f);
  for (auto _ : state) {
    BlendFramesLanes(FramePtr, FramePtr, b.white.data(), 100, BandBytes);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_BlendFramesLanes128)->ComputeStatistics("min", Fastest);

void BM_MaskFill(benchmark::State& state) {
  Band& b = TheBand();
  CpuFeaturesGuard paths;
  if (!AtWidth(state, paths)) return;
  for (auto _ : state) {
    MaskFill(FramePtr, b.mask.data(), 0xFFFF, 128, BandBytes);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_MaskFill)->Apply(Widths);

// 40 x 23 blocks of 16 pixels over a 41 x 24 grid of source points; the last
// row of blocks is 8 rows high (360 = 22 x 16 + 8).
struct WarpPoints {
  std::vector<std::int32_t> u = std::vector<std::int32_t>(41 * 24), v = std::vector<std::int32_t>(41 * 24);
  void Draw(const std::uint16_t* picture) const {
    for (int j = 0; j < 23; ++j)
      for (int i = 0; i < 40; ++i) {
        int a = j * 41 + i, c = a + 41;
        WarpPictureBlock(FramePtr, picture, 360, j == 22 ? 8 : 16, i * 16, j * 16, u[a], v[a], u[a + 1], v[a + 1], u[c],
                         v[c], u[c + 1], v[c + 1]);
      }
  }
};

// Near 1:1, each point moved a few pixels, as the credits' ripple moves them.
WarpPoints RippleLikePoints() {
  WarpPoints g;
  for (int j = 0; j <= 23; ++j)
    for (int i = 0; i <= 40; ++i) {
      g.u[j * 41 + i] = std::min(std::max(i * 15 + 8 + (j % 3) * 3, 0), 630);
      g.v[j * 41 + i] = std::min(std::max(j * 15 + 4 + (i % 4) * 2, 0), 350);
    }
  return g;
}

// Rotated and zoomed about the centre as the title's swirl at its tick 600:
// source steps of up to about 0.4 pixels a pixel, in every direction.
WarpPoints SwirlLikePoints() {
  WarpPoints g;
  const double t = 600, k = std::sin(t * 0.0001) * 0.4, s = std::sin(t * 0.01) + 1;
  for (int j = 0; j <= 23; ++j)
    for (int i = 0; i <= 40; ++i) {
      double dx = i - 20, dy = j - 11, r = s * std::sqrt(dx * dx + dy * dy) + 20;
      double sa = std::sin(k * r + t * 0.0001), ca = std::cos(k * r + t * 0.01);
      double u = std::nearbyint((dx * sa - dy * ca) * 130 / r + 320),
             v = std::nearbyint((dx * ca + dy * sa) * 130 / r + 180);
      g.u[j * 41 + i] = static_cast<std::int32_t>(std::min(std::max(u, 0.0), 639.0));
      g.v[j * 41 + i] = static_cast<std::int32_t>(std::min(std::max(v, 0.0), 359.0));
    }
  return g;
}

void WarpGridBench(benchmark::State& state, const WarpPoints& grid) {
  Band& b = TheBand();
  CpuFeaturesGuard paths;
  if (!AtWidth(state, paths)) return;
  for (auto _ : state) {
    grid.Draw(b.picture.data());
    benchmark::ClobberMemory();
  }
  Done(state);
}

void BM_WarpBlockGrid(benchmark::State& state) {
  static const WarpPoints grid = RippleLikePoints();
  WarpGridBench(state, grid);
}
BENCHMARK(BM_WarpBlockGrid)->Apply(Widths);

void BM_WarpBlockSwirl(benchmark::State& state) {
  static const WarpPoints grid = SwirlLikePoints();
  WarpGridBench(state, grid);
}
BENCHMARK(BM_WarpBlockSwirl)->Apply(Widths);

// The scenes' own grids, built as they build them every frame, at ticks over
// their whole length, and drawn (Draw 1) or only built (Draw 0).
void SceneGridBench(benchmark::State& state, void (*build)()) {
  Band& b = TheBand();
  CpuFeaturesGuard paths;
  if (!AtWidth(state, paths)) return;
  const bool draw = state.range(1) != 0;
  std::int32_t tick = 0;
  for (auto _ : state) {
    SceneTicks.store(tick);
    tick = (tick + 97) % 2000;
    build();
    if (draw) DrawWarpGrid(b.picture.data());
    benchmark::ClobberMemory();
  }
  Done(state);
}

void GridArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"width", "draw"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ComputeStatistics("min", Fastest);
}

void BM_WarpCreditsRipple(benchmark::State& state) { SceneGridBench(state, BuildRippleGrid); }
BENCHMARK(BM_WarpCreditsRipple)->Apply(GridArguments);

void BM_WarpTitleSwirl(benchmark::State& state) { SceneGridBench(state, BuildSwirlGrid); }
BENCHMARK(BM_WarpTitleSwirl)->Apply(GridArguments);

// The zooms' picture onto black at a scale in per cent, as zoom_pulse draws it.
void BM_DrawScaledOnBlack(benchmark::State& state) {
  Band& b = TheBand();
  CpuFeaturesGuard paths;
  if (!AtWidth(state, paths)) return;
  const auto scale = static_cast<std::int32_t>(state.range(1));
  Image16 image{BandWidth, BandHeight, b.picture.data()};
  for (auto _ : state) {
    DrawScaledOnBlack(FramePtr, 320, 180, scale, scale, image);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_DrawScaledOnBlack)
    ->ArgNames({"width", "scale"})
    ->ArgsProduct({{0, 1, 2, 3}, {70, 100, 150}})
    ->ComputeStatistics("min", Fastest);

// A title logo's frame: its levels through the ramp's box filter (a window of
// 2 to 9 bytes), then added onto the frame, as the title draws it; the
// credits' portraits take the same two steps on a smaller picture.
void BM_TitleLogo(benchmark::State& state) {
  Band& b = TheBand();
  CpuFeaturesGuard paths;
  if (!AtWidth(state, paths)) return;
  constexpr std::int32_t LogoWidth = 512, LogoHeight = 126;
  static std::vector<std::uint16_t> logo(LogoWidth * LogoHeight);
  std::int32_t n = 2;
  for (auto _ : state) {
    RampBoxFilter(logo.data(), b.mask.data(), n, LogoWidth * LogoHeight);
    DrawSprite(FramePtr, 320 + n / 2, 180, 0, 0, Image16{LogoWidth, LogoHeight, logo.data()}, 5);
    n = n == 9 ? 2 : n + 1;
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_TitleLogo)->Apply(Widths);

// The strips and the emblem: keyed copies of whole pictures.
void BM_DrawSpriteKeyed(benchmark::State& state) {
  Band& b = TheBand();
  CpuFeaturesGuard paths;
  if (!AtWidth(state, paths)) return;
  Image16 image{BandWidth, BandHeight, b.picture.data()};
  for (auto _ : state) {
    DrawSprite(FramePtr, 320, 180, 0, 0, image, 2);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_DrawSpriteKeyed)->Apply(Widths);

// A screen of textured triangles as a mesh gives them: the band tiled by a grid
// of 21 x 13 shared vertices, 32 x 30 pixels apart, the inner ones moved by up
// to 8 pixels each way so that edges slant as a projected mesh's do. Each of
// the 20 x 12 cells is split into two triangles (480 triangles of 480 pixels
// on average; every pixel of the band is drawn, all but a few hundred on
// shared rows exactly once) and maps a 64 x 64 texel patch, so the texture is
// walked about two texels a pixel; the light of every vertex is its own,
// shared by the triangles that meet there.
struct Mesh {
  static constexpr int Columns = 20, Rows = 12;
  struct Point {
    std::int32_t x, y, c;
  };
  Point points[Rows + 1][Columns + 1];

  Mesh() {
    std::mt19937 rng(5);
    for (int j = 0; j <= Rows; ++j)
      for (int i = 0; i <= Columns; ++i) {
        bool inner = i > 0 && i < Columns && j > 0 && j < Rows;
        int dx = inner ? static_cast<int>(rng() % 17) - 8 : 0, dy = inner ? static_cast<int>(rng() % 17) - 8 : 0;
        points[j][i] = {i * 32 + dx, j * 30 + dy, 40 + static_cast<int>(rng() % 200)};
      }
  }

  // The light of the shaded and lit textures goes through `dark` when the fallback is measured.
  void Draw(const TextureSet& texture, FillMode mode, bool dark) const {
    for (int j = 0; j < Rows; ++j)
      for (int i = 0; i < Columns; ++i) {
        const Point &a = points[j][i], &b = points[j][i + 1], &c = points[j + 1][i], &d = points[j + 1][i + 1];
        int u = (i * 64) & 191, v = (j * 64) & 191;
        auto light = [dark](const Point& p) { return dark ? 1 : p.c; };
        DrawTriangle(FramePtr, texture, a.x, a.y, b.x, b.y, c.x, c.y, u, v, u + 63, v, u, v + 63, light(a), light(b),
                     light(c), mode);
        DrawTriangle(FramePtr, texture, b.x, b.y, d.x, d.y, c.x, c.y, u + 63, v, u + 63, v + 63, u, v + 63, light(b),
                     light(d), light(c), mode);
      }
  }
};

void BM_DrawTriangleScreen(benchmark::State& state) {
  Band& b = TheBand();
  static const Mesh mesh;
  CpuFeaturesGuard paths;
  if (!AtWidth(state, paths, 1)) return;
  const auto mode = static_cast<FillMode>(state.range(0));
  for (auto _ : state) {
    mesh.Draw(b.texture, mode, false);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_DrawTriangleScreen)
    ->ArgNames({"mode", "width"})
    ->ArgsProduct({{5, 6, 7, 101, 666}, {0, 1, 2, 3}})
    ->ComputeStatistics("min", Fastest);

// The same mesh lit, with every light at 1: the flat fill of dark faces.
void BM_DrawTriangleScreenFlat(benchmark::State& state) {
  Band& b = TheBand();
  static const Mesh mesh;
  CpuFeaturesGuard paths;
  if (!AtWidth(state, paths)) return;
  for (auto _ : state) {
    mesh.Draw(b.texture, FillMode::LitTexture, true);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_DrawTriangleScreenFlat)->Apply(Widths);

}  // namespace
