#include "pictures/scenery.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "art/noise.h"
#include "art/ramp.h"
#include "art/sdf.h"
#include "pictures/palette.h"

using namespace art;

namespace {

// A soft round light added at a point: colour x exp(-d^2 / r^2), cut off at 3 r.
void AddLight(Canvas& c, float cx, float cy, float radius, const Rgb& colour) {
  int x0 = std::max(0, static_cast<int>(cx - 3 * radius)),
      x1 = std::min(c.width - 1, static_cast<int>(cx + 3 * radius));
  int y0 = std::max(0, static_cast<int>(cy - 3 * radius)),
      y1 = std::min(c.height - 1, static_cast<int>(cy + 3 * radius));
  float k = 1.0f / (radius * radius);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      c.At(x, y) += colour * std::exp(-(dx * dx + dy * dy) * k);
    }
}

}  // namespace

void PaintNightSky(Canvas& c, const SkySpec& sky) {
  const ColourRamp ramp = {{0.0f, sky.top}, {0.45f, sky.middle}, {0.82f, sky.low}, {1.0f, sky.glow}};
  // The aurora's hanging line and its folds change along x only.
  std::vector<float> line(static_cast<std::size_t>(c.width)), fold(line.size());
  for (int x = 0; x < c.width; ++x) {
    float fx = static_cast<float>(x);
    line[static_cast<std::size_t>(x)] =
        0.22f * sky.horizon + 0.14f * sky.horizon * Fbm(fx / 260, 0.5f, sky.seed, {.octaves = 3});
    fold[static_cast<std::size_t>(x)] =
        Smoothstep(0.25f, 0.7f, 0.5f + 0.5f * Fbm(fx / 140, 1.7f, sky.seed + 3, {.octaves = 2}));
  }
  for (int y = 0; y < c.height; ++y) {
    float fy = static_cast<float>(y);
    float t = Clamp01(fy / sky.horizon);
    for (int x = 0; x < c.width; ++x) {
      float fx = static_cast<float>(x);
      Rgb col = ramp(t);
      // Aurora: curtains hanging from a wavy line, streaked vertically.
      float below = fy - line[static_cast<std::size_t>(x)];
      float curtain = below > 0 ? std::exp(-below / (0.18f * sky.horizon)) : std::exp(below / 6.0f);
      float a = 0;
      if (sky.aurora > 0 && fold[static_cast<std::size_t>(x)] > 0 && curtain > 0.002f) {
        float streak = 0.5f + 0.5f * Fbm(fx / 9 + 2 * Fbm(fx / 90, fy / 200, sky.seed + 1), fy / 160, sky.seed + 2,
                                         {.octaves = 3});
        a = sky.aurora * curtain * Smoothstep(0.4f, 0.85f, streak) * fold[static_cast<std::size_t>(x)] *
            Clamp01(1 - t * 1.1f);
      }
      col += Mix(Hex(0x1FB89A), Hex(0x9AFFE0), Clamp01(a * 1.2f)) * (0.8f * a);
      col += palette::Violet * (0.35f * a * Clamp01(below / 40.0f));
      // Faint veils of cloud lit from below near the horizon.
      float veil = Smoothstep(0.1f, 0.8f, 0.5f + 0.5f * Fbm(fx / 220, fy / 26, sky.seed + 4, {.octaves = 4}));
      col += sky.glow * (0.25f * veil * t * t);
      c.At(x, y) = col;
    }
  }
  // Stars: many faint, few bright; the brightest get rays.
  const int count = static_cast<int>(900 * sky.stars);
  for (int i = 0; i < count; ++i) {
    float sx = HashUnit(i, 0, sky.seed + 5) * static_cast<float>(c.width);
    float sy = HashUnit(i, 1, sky.seed + 5) * sky.horizon * 0.95f;
    float u = HashUnit(i, 2, sky.seed + 5);
    float bright = 0.15f + 1.4f * u * u * u * u;
    bright *= 1.0f - Clamp01(sy / sky.horizon);  // fewer near the haze
    Rgb tint = Mix(palette::CyanWhite, HashUnit(i, 3, sky.seed + 5) < 0.3f ? palette::Amber : palette::Cyan, 0.3f);
    AddLight(c, sx, sy, 0.6f + 0.5f * u, tint * bright);
    if (u > 0.97f) {
      for (int k = -9; k <= 9; ++k) {
        float f = std::exp(-std::fabs(static_cast<float>(k)) / 2.5f) * 0.5f * bright;
        c.Add(static_cast<int>(sx) + k, static_cast<int>(sy), tint * f);
        c.Add(static_cast<int>(sx), static_cast<int>(sy) + k, tint * f);
      }
    }
  }
  if (sky.moonRadius > 0) {
    const float r = sky.moonRadius;
    AddLight(c, sky.moonX, sky.moonY, r * 2.2f, Hex(0x4A3C8A) * 0.6f);
    AddLight(c, sky.moonX, sky.moonY, r * 1.2f, palette::CyanWhite * 0.25f);
    for (int y = static_cast<int>(sky.moonY - r - 2); y <= static_cast<int>(sky.moonY + r + 2); ++y)
      for (int x = static_cast<int>(sky.moonX - r - 2); x <= static_cast<int>(sky.moonX + r + 2); ++x) {
        float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        // A crescent: the disc less a disc shifted towards the upper right.
        float d = std::max(SdCircle(px, py, sky.moonX, sky.moonY, r),
                           -SdCircle(px, py, sky.moonX + 0.42f * r, sky.moonY - 0.28f * r, r * 0.92f));
        float mare = 0.85f + 0.15f * Fbm(px / 7, py / 7, sky.seed + 6, {.octaves = 3});
        c.Blend(x, y, palette::CyanWhite * mare, FillCoverage(d));
      }
  }
}

void PaintHills(Canvas& c, const HillSpec& hills) {
  for (int x = 0; x < c.width; ++x) {
    float fx = static_cast<float>(x);
    float ridge = hills.base - hills.amplitude * Fbm(fx / hills.scale, 0.5f, hills.seed, {.octaves = 5, .gain = 0.45f});
    for (int y = std::max(0, static_cast<int>(ridge) - 3); y < c.height; ++y) {
      float fy = static_cast<float>(y);
      float cover = Clamp01(fy + 0.5f - ridge);
      if (cover <= 0) continue;
      float depth = fy - ridge;
      float texture = 0.85f + 0.15f * Fbm(fx / 25, fy / 12, hills.seed + 1, {.octaves = 3});
      Rgb col = Mix(hills.colour * texture, c.At(x, static_cast<int>(std::max(0.0f, ridge - 2))),
                    hills.haze * std::exp(-depth / 40.0f));
      col += hills.rim * (0.5f * std::exp(-depth / 1.8f));
      c.Blend(x, y, col, cover);
    }
  }
}

namespace {

// The mushroom's outline in its own frame: distance to cap and to stem.
struct MushroomShape {
  float cap, stem;
  float capX, capY;  // centre of the cap's base
  float across;      // -1 to 1 across the stem at this row
};

MushroomShape Shape(const Mushroom& m, float px, float py) {
  MushroomShape s;
  s.capX = m.x + m.lean * m.height;
  s.capY = m.foot - m.height;
  // Cap: a dome, the upper part of an ellipse, with a rounded lip below its base.
  float dome = std::max(SdEllipse(px, py, s.capX, s.capY, m.radius, m.radius * 0.72f), py - s.capY - m.radius * 0.08f);
  float lip = SdEllipse(px, py, s.capX, s.capY + m.radius * 0.04f, m.radius * 0.98f, m.radius * 0.13f);
  s.cap = SmoothMin(dome, lip, m.radius * 0.06f);
  // Stem: a tapering, slightly bowed column from the foot to under the cap.
  float t = Clamp01((m.foot - py) / m.height);
  float bow = std::sin(t * 3.14159f) * m.radius * 0.08f * (m.lean >= 0 ? -1.0f : 1.0f);
  float cx = m.x + m.lean * m.height * t + bow;
  float halfWidth = m.radius * (0.22f - 0.07f * t) + m.radius * 0.07f * std::exp(-t * 12.0f);
  s.stem = std::max(std::fabs(px - cx) - halfWidth, std::max(py - m.foot - m.radius * 0.05f, s.capY - py));
  s.across = std::clamp((px - cx) / halfWidth, -1.0f, 1.0f);
  return s;
}

}  // namespace

void PaintMushroomLight(Canvas& c, const Mushroom& m) {
  float capX = m.x + m.lean * m.height, capY = m.foot - m.height;
  AddLight(c, capX, capY - m.radius * 0.2f, m.radius * 1.6f, m.light * 0.22f);
  AddLight(c, capX, capY + m.radius * 0.1f, m.radius * 0.9f, m.light * 0.25f);
  // The pool of light on the ground, wide and flat.
  int x0 = std::max(0, static_cast<int>(m.x - 4 * m.radius)),
      x1 = std::min(c.width - 1, static_cast<int>(m.x + 4 * m.radius));
  for (int y = std::max(0, static_cast<int>(m.foot - m.radius * 0.3f)); y < c.height; ++y)
    for (int x = x0; x <= x1; ++x) {
      float dx = (static_cast<float>(x) - m.x) / (2.2f * m.radius),
            dy = (static_cast<float>(y) - m.foot) / (0.45f * m.radius);
      c.At(x, y) += m.light * (0.35f * std::exp(-(dx * dx + dy * dy)));
    }
}

void PaintMushroom(Canvas& c, const Mushroom& m) {
  const float r = m.radius;
  int x0 = std::max(0, static_cast<int>(m.x - 2 * r - std::fabs(m.lean) * m.height));
  int x1 = std::min(c.width - 1, static_cast<int>(m.x + 2 * r + std::fabs(m.lean) * m.height));
  int y0 = std::max(0, static_cast<int>(m.foot - m.height - r));
  int y1 = std::min(c.height - 1, static_cast<int>(m.foot + r * 0.2f));
  const Rgb hot = Mix(m.light, palette::WarmWhite, 0.55f);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      MushroomShape s = Shape(m, px, py);
      // Stem: a pale, faintly translucent column, lit by its own cap from above
      // and the moon from the left, its right edge catching the cap's colour.
      float stemCover = FillCoverage(s.stem);
      if (stemCover > 0) {
        float t = Clamp01((m.foot - py) / m.height);
        float fibre = 0.92f + 0.08f * ValueNoise(px * 0.6f, py * 0.04f, m.seed);
        float round = std::sqrt(std::max(0.0f, 1 - s.across * s.across));
        float moon = 0.45f + 0.55f * round * Clamp01(0.8f - 0.5f * s.across);
        Rgb stem = Mix(Hex(0x6A6A9C), Mix(palette::CyanWhite, m.light, 0.2f), 0.3f + 0.7f * t) * (moon * fibre);
        stem += m.light * (0.45f * Smoothstep(0.4f, 1.0f, s.across) * (0.4f + 0.6f * t));  // rim
        stem += m.light * (0.5f * std::exp(-(1 - t) * 7.0f));                              // light from the gills
        c.Blend(x, y, stem, stemCover);
      }
      float capCover = FillCoverage(s.cap);
      if (capCover > 0) {
        float u = (px - s.capX) / r, v = (s.capY - py) / (0.72f * r);  // v: 0 at the base, 1 at the crown
        // Translucent cap: brightest at its rim and underside, deeper at the crown.
        Rgb cap = Mix(hot, Mix(m.light, palette::DeepViolet, 0.45f), Smoothstep(-0.1f, 0.9f, v));
        // Moonlight on the crown, a sheen towards the upper left.
        float sheen = std::exp(-((u + 0.35f) * (u + 0.35f) + (v - 0.7f) * (v - 0.7f)) * 5.0f);
        cap += palette::CyanWhite * (0.35f * sheen);
        // Spots, squashed towards the edges as on a dome.
        WorleyCell spot = Worley(u * 3.2f / std::sqrt(std::max(0.15f, 1 - u * u)), v * 2.6f, m.seed + 100);
        float spotCover = Smoothstep(0.30f, 0.20f, spot.f1) * Smoothstep(0.05f, 0.25f, v);
        cap = Mix(cap, palette::WarmWhite * 1.1f, 0.8f * spotCover);
        // Gills: a dark, striped band at the base, glowing between the lines.
        float gill = Smoothstep(0.12f, -0.02f, v);
        float lines = 0.5f + 0.5f * std::cos(u * 40.0f);
        cap = Mix(cap, Mix(m.light * 0.35f, hot, lines * 0.6f), gill);
        // A bright rim line all round the cap.
        cap += m.light * (0.6f * Clamp01(1 + s.cap / 2.0f));
        c.Blend(x, y, cap, capCover);
      }
    }
  }
}

void PaintSpores(Canvas& c, const SporeSpec& spores) {
  const Rgb tints[3] = {palette::Amber, palette::Cyan, palette::Magenta};
  for (int i = 0; i < spores.count; ++i) {
    float sx = HashUnit(i, 0, spores.seed) * static_cast<float>(c.width);
    float sy = spores.top + HashUnit(i, 1, spores.seed) * (spores.bottom - spores.top);
    float u = HashUnit(i, 2, spores.seed);
    const Rgb& tint = tints[Hash2(i, 3, spores.seed) % 3];
    AddLight(c, sx, sy, 0.7f + 1.6f * u * u, Mix(tint, palette::WarmWhite, 0.3f) * (0.25f + 0.9f * (1 - u)));
  }
}

void PaintGrass(Canvas& c, const GrassSpec& grass) {
  for (int i = 0; i < grass.count; ++i) {
    float bx = HashUnit(i, 0, grass.seed) * static_cast<float>(c.width);
    float u = HashUnit(i, 1, grass.seed);
    float by = grass.top + u * (grass.bottom - grass.top);
    // In clumps, not spread evenly.
    if (Fbm(bx / 50, by / 30, grass.seed + 1, {.octaves = 2}) < 0.05f) continue;
    // Nearer blades (lower in the picture) are taller.
    float height = (4.0f + 10.0f * HashUnit(i, 2, grass.seed)) * (0.6f + u);
    float bend = (HashUnit(i, 3, grass.seed) - 0.5f) * height * 1.2f;
    float width = 0.7f + 0.8f * u;
    int x0 = static_cast<int>(std::min(bx, bx + bend) - 3), x1 = static_cast<int>(std::max(bx, bx + bend) + 3);
    for (int y = static_cast<int>(by - height) - 1; y <= static_cast<int>(by) + 1; ++y)
      for (int x = x0; x <= x1; ++x) {
        if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
        float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        float t = Clamp01((by - py) / height);
        float cx = bx + bend * t * t;
        float d = std::fabs(px - cx) - width * (1 - t);
        float cover = FillCoverage(d) * (py <= by + 0.5f ? 1.0f : 0.0f);
        if (cover <= 0) continue;
        Rgb blade = Mix(grass.colour, c.At(x, y), 0.3f * t) + grass.tip * (0.6f * t * t);
        c.Blend(x, y, blade, cover);
      }
  }
}
