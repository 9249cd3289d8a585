// The strips that close the band above and below the 3D scenes: a dark metal
// rail with a wavy inner edge, a glowing filament running along that edge in the
// show's colours, and signal lights. Beyond the filament the glow thins out by a
// dither pattern into transparent black, so the 3D picture shows through it.
#include <cmath>

#include "art/noise.h"
#include "art/ramp.h"
#include "art/sdf.h"
#include "pictures/palette.h"
#include "pictures/picture_files.h"

using namespace art;

Canvas MakeStrip(bool top) {
  constexpr int W = 640, H = 20;
  const std::uint32_t seed = top ? 101 : 202;
  // The filament's colour along the strip; the lower strip runs the other way.
  const ColourRamp filament = {{0.00f, palette::Teal},  {0.18f, palette::Cyan},    {0.38f, palette::Magenta},
                               {0.50f, palette::Amber}, {0.62f, palette::Magenta}, {0.82f, palette::Cyan},
                               {1.00f, palette::Teal}};
  // Distance from the rail's inner edge, in rows; negative inside the rail.
  Field d(W, H);
  for (int x = 0; x < W; ++x) {
    float fx = static_cast<float>(x);
    float edge = 7.0f + 1.6f * Fbm(fx / 48.0f, 0.5f, seed, {.octaves = 3});
    // A bracket every 80 pixels reaches further in: a trapezoid tab.
    float slot = std::fmod(fx, 80.0f) - 40.0f;
    edge += 5.0f * Smoothstep(16.0f, 10.0f, std::fabs(slot));
    for (int y = 0; y < H; ++y) {
      float row = top ? static_cast<float>(y) : static_cast<float>(H - 1 - y);
      d.At(x, y) = row + 0.5f - edge;
    }
  }
  Field smooth = Blur(d, 1, 1);
  Canvas c(W, H);
  for (int y = 0; y < H; ++y) {
    float row = top ? static_cast<float>(y) : static_cast<float>(H - 1 - y);
    for (int x = 0; x < W; ++x) {
      float fx = static_cast<float>(x);
      float dist = d.At(x, y);
      float along = top ? fx / (W - 1) : 1.0f - fx / (W - 1);
      Rgb glow = filament(along);
      // Rail: brushed dark metal lit from the inner edge.
      BevelShade s = Bevel(smooth, x, y, 3, {0.0f, top ? 0.8f : -0.8f, 0.6f, 16.0f});
      float brushed = 0.5f + 0.5f * ValueNoise(fx * 0.9f, row * 0.08f, seed + 1);
      Rgb metal = Mix(palette::Night, palette::DeepViolet, 0.35f + 0.4f * brushed) * (0.6f + 0.6f * s.diffuse);
      metal += glow * (0.55f * s.specular);
      // Slanted vents along the rail, each cut dark with a lit lower lip.
      float vent = std::fmod(fx + row * 0.8f + 640.0f, 10.0f);
      bool inVent = row >= 1.5f && row <= 4.5f && vent < 3.0f;
      if (inVent) metal = metal * 0.35f;
      if (row > 4.5f && row < 5.5f && vent < 3.0f) metal += glow * 0.25f;
      float fill = FillCoverage(dist);
      // The filament sits on the edge; its glow spreads a few rows inward.
      float line = OutlineCoverage(dist, 0.6f);
      float halo = Glow(dist - 0.6f, 1.4f, 5.0f);
      Rgb out = metal * fill + glow * (1.1f * line);
      float alpha = fill;
      if (dist > 0) {
        out = Mix(glow * 0.9f, palette::CyanWhite, line * 0.7f);
        alpha = std::max(line, halo);
      }
      // Signal lights on the rail between the brackets.
      float slot = std::fmod(fx, 80.0f) - 40.0f;
      float lamp = std::exp(-(slot * slot + (row - 8.5f) * (row - 8.5f)) / 3.0f);
      out += (static_cast<int>(fx / 80.0f) % 2 ? palette::Amber : palette::Cyan) * (1.4f * lamp);
      // Opacity by dithering: a pixel is drawn or left transparent.
      if (alpha < 1.0f && alpha <= OrderedThreshold(x, y)) out = {};
      c.At(x, y) = out;
    }
  }
  return c;
}
