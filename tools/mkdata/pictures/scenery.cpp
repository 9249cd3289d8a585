#include "pictures/scenery.h"

#include <algorithm>
#include <cmath>

#include "art/noise.h"
#include "art/ramp.h"
#include "art/sdf.h"
#include "pictures/palette.h"

using namespace art;

namespace {

// A soft round light added at a point: colour x exp(-d^2 / r^2), cut off at 3 r.
void AddLight(Canvas& c, float cx, float cy, float radius, const Rgb& colour) {
  int x0 = std::max(0, static_cast<int>(cx - 3 * radius)), x1 = std::min(c.width - 1, static_cast<int>(cx + 3 * radius));
  int y0 = std::max(0, static_cast<int>(cy - 3 * radius)), y1 = std::min(c.height - 1, static_cast<int>(cy + 3 * radius));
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
  for (int y = 0; y < c.height; ++y) {
    float fy = static_cast<float>(y);
    float t = Clamp01(fy / sky.horizon);
    for (int x = 0; x < c.width; ++x) {
      float fx = static_cast<float>(x);
      Rgb col = ramp(t);
      // Aurora: curtains hanging from a wavy line, streaked vertically.
      float line = 0.22f * sky.horizon + 0.14f * sky.horizon * Fbm(fx / 260, 0.5f, sky.seed, {.octaves = 3});
      float below = fy - line;
      float curtain = below > 0 ? std::exp(-below / (0.18f * sky.horizon)) : std::exp(below / 6.0f);
      float streak = 0.5f + 0.5f * Fbm(fx / 9 + 2 * Fbm(fx / 90, fy / 200, sky.seed + 1), fy / 160, sky.seed + 2,
                                       {.octaves = 3});
      float fold = 0.5f + 0.5f * Fbm(fx / 140, 1.7f, sky.seed + 3, {.octaves = 2});
      float a = sky.aurora * curtain * streak * streak * Smoothstep(0.25f, 0.7f, fold) * Clamp01(1 - t * 1.1f);
      col += Mix(palette::Teal, palette::Cyan, Clamp01(a * 1.5f)) * (0.7f * a);
      col += palette::Violet * (0.25f * a * Clamp01(-below / 30.0f + 1.0f));
      // Faint veils of cloud lit from below near the horizon.
      float veil = Smoothstep(0.1f, 0.8f, 0.5f + 0.5f * Fbm(fx / 220, fy / 26, sky.seed + 4, {.octaves = 4}));
      col += sky.glow * (0.35f * veil * t * t);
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
  float halfWidth = m.radius * (0.26f - 0.09f * t) + m.radius * 0.1f * std::exp(-t * 9.0f);
  s.stem = std::max(std::fabs(px - cx) - halfWidth, std::max(py - m.foot - m.radius * 0.05f, s.capY - py));
  return s;
}

}  // namespace

void PaintMushroomLight(Canvas& c, const Mushroom& m) {
  float capX = m.x + m.lean * m.height, capY = m.foot - m.height;
  AddLight(c, capX, capY - m.radius * 0.2f, m.radius * 1.6f, m.light * 0.22f);
  AddLight(c, capX, capY + m.radius * 0.1f, m.radius * 0.9f, m.light * 0.25f);
  // The pool of light on the ground, wide and flat.
  int x0 = std::max(0, static_cast<int>(m.x - 4 * m.radius)), x1 = std::min(c.width - 1, static_cast<int>(m.x + 4 * m.radius));
  for (int y = std::max(0, static_cast<int>(m.foot - m.radius * 0.3f)); y < c.height; ++y)
    for (int x = x0; x <= x1; ++x) {
      float dx = (static_cast<float>(x) - m.x) / (2.2f * m.radius), dy = (static_cast<float>(y) - m.foot) / (0.45f * m.radius);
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
      // Stem: pale, lit by the cap from above, fibrous.
      float stemCover = FillCoverage(s.stem);
      if (stemCover > 0) {
        float t = Clamp01((m.foot - py) / m.height);
        float fibre = 0.8f + 0.2f * ValueNoise(px * 0.5f, py * 0.05f, m.seed);
        float side = Clamp01(0.5f + (px - (m.x + m.lean * m.height * t)) / (0.6f * r));  // rounded: lighter left
        Rgb stem = Mix(Hex(0x2A2850), Mix(palette::CyanWhite, m.light, 0.35f), 0.25f + 0.6f * t * t) * fibre;
        stem = stem * (1.1f - 0.6f * side);
        stem += m.light * (0.5f * std::exp(-(1 - t) * 6.0f));  // glow from the gills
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
