// Shared helpers of the raster tests: a small screen, temporary files, textures.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "archive/memory_stream.h"
#include "display/display.h"
#include "gfx/colour_tables.h"
#include "gfx/fill_mode.h"
#include "gfx/image.h"
#include "platform/lanes.h"
#include "support/cpu_widths.h"

// A width x height frame with guard rows below it, installed as the screen.
struct TestScreen {
  static constexpr int GuardRows = 4;
  static constexpr std::uint16_t Guard = 0xBEEF;
  int width, height;
  std::vector<std::uint16_t> pixels;

  TestScreen(int w, int h, std::uint16_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * (h + GuardRows), Guard) {
    std::fill(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(w) * h, fill);
    Install();
  }
  void Install() {
    ScreenWidth = width;
    ScreenHeight = height;
    FramePtr = pixels.data();
  }
  std::uint16_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool GuardIntact() const {
    for (std::size_t i = static_cast<std::size_t>(width) * height; i < pixels.size(); ++i)
      if (pixels[i] != Guard) return false;
    return true;
  }
};

// A fill mode in a failure message, by its number.
inline std::ostream& operator<<(std::ostream& out, FillMode mode) { return out << static_cast<int>(mode); }

// Start-up state every raster test relies on.
inline void InitRasterGlobals() {
  AllocateStreamBuffer();
  InitColourTables();
}

// Writes bytes to a fresh file in the test's temporary folder; returns its name.
inline std::string WriteTempFile(const std::vector<std::uint8_t>& bytes, const std::string& suffix) {
  static int serial = 0;
  std::string name =
      testing::TempDir() + "vyr_gfx_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + suffix;
  FILE* f = std::fopen(name.c_str(), "wb");
  EXPECT_NE(f, nullptr) << name;
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return name;
}

// A texture whose texel at (u, v) is u | v << 8 and whose index is u; its shade
// table entry i is i itself, so a drawn pixel tells which texel and level it used.
struct TracingTexture {
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(65536);
  std::vector<std::uint16_t> texels = std::vector<std::uint16_t>(65536);
  std::vector<std::uint16_t> shade = std::vector<std::uint16_t>(65536);
  std::vector<std::uint16_t> ramp = std::vector<std::uint16_t>(256);
  TextureSet set{};

  TracingTexture() {
    for (int i = 0; i < 65536; ++i) {
      indices[i] = static_cast<std::uint8_t>(i & 255);
      texels[i] = static_cast<std::uint16_t>(i);
      shade[i] = static_cast<std::uint16_t>(i);
    }
    BuildLightRamp(ramp.data());
    set = {indices.data(), texels.data(), shade.data(), ramp.data()};
  }
};
