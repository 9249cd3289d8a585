// The credits background: agate-like bands of indigo, violet and teal folded by
// domain warping, veined with amber and magenta light, with spores glinting in
// the dark. The bands are what the ripple bends, so they carry the motion.
#include <algorithm>
#include <cmath>
#include <vector>

#include "art/noise.h"
#include "art/ramp.h"
#include "pictures/palette.h"
#include "pictures/picture_files.h"

using namespace art;

Canvas MakeCreditsBackground() {
  constexpr int W = 640, H = 360;
  // One cycle of the bands: dark to light and back, with thin bright veins.
  const ColourRamp bands = {{0.00f, palette::Night},    {0.16f, palette::Indigo},   {0.30f, palette::DeepViolet},
                            {0.40f, palette::Violet},   {0.47f, palette::Magenta},  {0.50f, palette::Amber},
                            {0.53f, palette::Magenta},  {0.62f, palette::DeepTeal}, {0.76f, palette::Teal},
                            {0.86f, palette::DeepTeal}, {1.00f, palette::Night}};
  Canvas c(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float fx = static_cast<float>(x) / 180.0f, fy = static_cast<float>(y) / 180.0f;
      Vec2 p = DomainWarp(fx, fy, 11, 0.9f, {.octaves = 4});
      Vec2 q = DomainWarp(p.x * 1.3f, p.y * 1.3f, 12, 0.6f, {.octaves = 3});
      float f = Fbm(q.x, q.y, 13, {.octaves = 5, .gain = 0.55f});
      // Bands of the warped field; a second, finer field roughens them.
      float t = f * 2.6f + 0.15f * Fbm(fx * 9, fy * 9, 14, {.octaves = 3});
      t -= std::floor(t);
      Rgb colour = bands(t);
      // Light pools: large soft brightening, so some regions glow and others rest.
      float pool = 0.5f + 0.5f * Fbm(fx * 0.8f + 3, fy * 0.8f, 15, {.octaves = 2});
      colour = colour * (0.55f + 0.75f * pool);
      // Crystal cells in the dark bands: faint cyan edges.
      WorleyCell cell = Worley(fx * 7, fy * 7, 16);
      float edge = Smoothstep(0.10f, 0.0f, cell.f2 - cell.f1);
      float dark = 1.0f - Smoothstep(0.1f, 0.35f, Luma(colour));
      colour += palette::Cyan * (0.13f * edge * dark);
      c.At(x, y) = colour;
    }
  }
  // Spores: small glints, more where it is dark.
  for (int i = 0; i < 700; ++i) {
    float sx = HashUnit(i, 0, 17) * W, sy = HashUnit(i, 1, 17) * H;
    float bright = 0.3f + 0.9f * HashUnit(i, 2, 17) * HashUnit(i, 3, 17);
    Rgb tint = HashUnit(i, 4, 17) < 0.5f ? palette::CyanWhite : palette::Amber;
    int cx = static_cast<int>(sx), cy = static_cast<int>(sy);
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x) {
        float dx = static_cast<float>(x) + 0.5f - sx, dy = static_cast<float>(y) + 0.5f - sy;
        c.Add(x, y, tint * (bright * std::exp(-(dx * dx + dy * dy) / 0.8f)));
      }
  }
  // The edges: the ripple reads up to 30 pixels past the left and right
  // columns and gets the edge column again, so near each edge the picture
  // falls into an even band, just as wide as that reach and a little darker
  // than the picture beside it, whose colour changes only slowly down the
  // edge: smeared sideways by the clamp, it looks the same, and no row stands
  // out as a streak.
  constexpr int Calm = 30, Blend = 18, Along = 70;
  auto calm = [&](int edgeX, int inward) {
    std::vector<Rgb> row(H);
    for (int y = 0; y < H; ++y) {
      Rgb sum;
      // The colour just inside the band, averaged far along the edge.
      for (int d = -Along; d <= Along; ++d) sum += c.At(edgeX + inward * (Calm + Blend), std::clamp(y + d, 0, H - 1));
      row[static_cast<std::size_t>(y)] = sum * (0.75f / (2 * Along + 1));
    }
    for (int y = 0; y < H; ++y)
      for (int k = 0; k < Calm + Blend; ++k) {
        Rgb& p = c.At(edgeX + inward * k, y);
        p = Mix(row[static_cast<std::size_t>(y)], p, Smoothstep(float(Calm), float(Calm + Blend), float(k)));
      }
  };
  calm(0, 1);
  calm(W - 1, -1);
  return c;
}
