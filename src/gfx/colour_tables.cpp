/*
 * Precomputes per-pixel colour arithmetic as RGB565 lookup tables. InitColourTables must run
 * before SaturatingAdd, which reads AddTable; BuildShadeTable needs PcxPalette filled first and
 * writes into the caller's storage, as BuildLightRamp does.
 */
#include "gfx/colour_tables.h"

#include <algorithm>
#include <cmath>

#include "gfx/pcx_loader.h"

std::uint16_t* AddTable = nullptr;
std::uint16_t* RampTable = nullptr;

namespace {

constexpr double LightStep = 1.025;

std::uint32_t RoundFactor(double f) { return static_cast<std::uint32_t>(std::nearbyint(f)); }

}  // namespace

void InitColourTables() {
  // Allocated only while null, so a repeated call refills the same arrays.
  if (!AddTable) AddTable = new std::uint16_t[65536];
  if (!RampTable) RampTable = new std::uint16_t[256];
  for (std::uint32_t i = 0; i < 65536; ++i) {
    // The index is already an average: two reds of 20 average 20, double to 40 and clamp to 31.
    std::uint32_t red = std::min(2 * (i >> 11 & 31), 31u);
    std::uint32_t green = std::min(2 * (i >> 5 & 63), 63u);
    std::uint32_t blue = std::min(2 * (i & 31), 31u);
    AddTable[i] = MakePixel(red, green, blue);
  }
  for (std::uint32_t i = 0; i < 256; ++i) {
    if (i < 128) {
      RampTable[i] = static_cast<std::uint16_t>(i >> 2);
    } else {
      // k runs from 0 to 127, lifting red to 31 and green to 63 while blue stays full.
      std::uint32_t k = i - 128;
      RampTable[i] = MakePixel(k >> 2, k >> 1, 31);
    }
  }
}

void BuildShadeTable(std::uint16_t* table) {
  // The factor is built by repeated multiplication, as the levels were tuned by it.
  double f = LightStep;
  for (std::uint32_t level = 0; level < 256; ++level) {
    f *= LightStep;
    std::uint32_t F = RoundFactor(f);
    for (std::uint32_t c = 0; c < 256; ++c) {
      // A component of 0 or 1 counts as 1, so black texels turn grey at the top.
      std::uint32_t r = std::max<std::uint32_t>(PcxPalette[c * 3], 1);
      std::uint32_t g = std::max<std::uint32_t>(PcxPalette[c * 3 + 1], 1);
      std::uint32_t b = std::max<std::uint32_t>(PcxPalette[c * 3 + 2], 1);
      // At F = 16 the shifts reduce to r >> 3, g >> 2 and b >> 3, the plain RGB565 colour; larger
      // factors brighten until the clamps hold.
      table[level * 256 + c] =
          MakePixel(std::min((r * F) >> 7, 31u), std::min((g * F) >> 6, 63u), std::min((b * F) >> 7, 31u));
    }
  }
}

void BuildLightRamp(std::uint16_t* table) {
  double f = LightStep;
  for (std::uint32_t i = 0; i < 256; ++i) {
    // Used before f is multiplied, so entry 0 has F = 1, green 1 rather than black; from entry 167
    // F is at least 63, giving white.
    std::uint32_t F = RoundFactor(f);
    table[i] = MakePixel(std::min(F >> 1, 31u), std::min(F, 63u), std::min(F >> 1, 31u));
    f *= LightStep;
  }
}
