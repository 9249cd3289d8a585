// Full-frame raster operations on the 640 x 360 band, each beside a plain copy of
// the band's 460 800 bytes so that they can be read as multiples of the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/display.h"
#include "gfx/blend.h"
#include "gfx/colour_tables.h"
#include "gfx/mask.h"
#include "gfx/pcx_loader.h"
#include "gfx/sprite.h"
#include "gfx/triangle.h"
#include "gfx/warp.h"
#include "platform/cpu.h"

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
BENCHMARK(BM_Memcpy);

// The fade the scenes run: the frame towards white, in place.
void BM_BlendFrames(benchmark::State& state) {
  Band& b = TheBand();
  std::uint8_t saved = MmxPresent;
  MmxPresent = static_cast<std::uint8_t>(state.range(0));
  for (auto _ : state) {
    BlendFrames(FramePtr, FramePtr, b.white.data(), 100, BandBytes);
    benchmark::ClobberMemory();
  }
  MmxPresent = saved;
  Done(state);
}
BENCHMARK(BM_BlendFrames)->ArgName("lanes")->Arg(1)->Arg(0);

// The lane rule on 128-bit registers, as taken where 256-bit ones are missing.
void BM_BlendFramesLanes128(benchmark::State& state) {
  Band& b = TheBand();
  for (auto _ : state) {
    BlendFramesLanes128(FramePtr, FramePtr, b.white.data(), 100, BandBytes);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_BlendFramesLanes128);

void BM_MaskFill(benchmark::State& state) {
  Band& b = TheBand();
  for (auto _ : state) {
    MaskFill(FramePtr, b.mask.data(), 0xFFFF, 128, BandBytes);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_MaskFill);

// 40 x 23 blocks of 16 pixels; the last row of blocks is 8 rows high (360 = 22 x 16 + 8).
void BM_WarpBlockGrid(benchmark::State& state) {
  Band& b = TheBand();
  std::vector<std::int32_t> gu(41 * 24), gv(41 * 24);
  for (int j = 0; j <= 23; ++j)
    for (int i = 0; i <= 40; ++i) {
      gu[j * 41 + i] = std::min(std::max(i * 15 + 8 + (j % 3) * 3, 0), 630);
      gv[j * 41 + i] = std::min(std::max(j * 15 + 4 + (i % 4) * 2, 0), 350);
    }
  for (auto _ : state) {
    for (int j = 0; j < 23; ++j)
      for (int i = 0; i < 40; ++i) {
        int a = j * 41 + i, c = a + 41;
        WarpBlock(FramePtr, b.picture.data(), j == 22 ? 8 : 16, i * 16, j * 16, gu[a], gv[a], gu[a + 1], gv[a + 1],
                  gu[c], gv[c], gu[c + 1], gv[c + 1]);
      }
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_WarpBlockGrid);

void BM_DrawSpriteScaled100(benchmark::State& state) {
  Band& b = TheBand();
  Image16 image{BandWidth, BandHeight, b.picture.data()};
  for (auto _ : state) {
    DrawSprite(FramePtr, 320, 180, 100, 100, image, 7);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_DrawSpriteScaled100);

// The band tiled with 20 x 12 cells of 32 x 30 pixels, two triangles each, every
// cell mapping a 64 x 64 texel patch with light varying across it.
void BM_DrawTriangleScreen(benchmark::State& state) {
  Band& b = TheBand();
  const std::int32_t mode = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    for (int j = 0; j < 12; ++j)
      for (int i = 0; i < 20; ++i) {
        int x = i * 32, y = j * 30, u = (i * 64) & 191, v = (j * 64) & 191;
        int c0 = 40 + i * 8, c1 = 60 + j * 10, c2 = 200 - i * 4;
        DrawTriangle(FramePtr, b.texture, x, y, x + 32, y, x, y + 30, u, v, u + 63, v, u, v + 63, c0, c1, c2, mode);
        DrawTriangle(FramePtr, b.texture, x + 32, y, x + 32, y + 30, x, y + 30, u + 63, v, u + 63, v + 63, u,
                     v + 63, c1, c2, c0, mode);
      }
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_DrawTriangleScreen)->ArgName("mode")->Arg(5)->Arg(6)->Arg(7)->Arg(101)->Arg(666);

// Modes 6 and 7 drawn dark enough for the flat fill.
void BM_DrawTriangleScreenFlat(benchmark::State& state) {
  Band& b = TheBand();
  for (auto _ : state) {
    for (int j = 0; j < 12; ++j)
      for (int i = 0; i < 20; ++i) {
        int x = i * 32, y = j * 30;
        DrawTriangle(FramePtr, b.texture, x, y, x + 32, y, x, y + 30, 0, 0, 0, 0, 0, 0, 1, 1, 1, 7);
        DrawTriangle(FramePtr, b.texture, x + 32, y, x + 32, y + 30, x, y + 30, 0, 0, 0, 0, 0, 0, 1, 1, 1, 7);
      }
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_DrawTriangleScreenFlat);

}  // namespace
