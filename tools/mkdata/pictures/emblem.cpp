// The credits emblem: a round seal. A bevelled ring of warm metal set with
// twelve glowing studs, a thin cyan inner ring, and inside, on deep indigo, a
// small mushroom sign in neon tubing above a calm dark window, where the
// portraits, added onto the emblem, come to rest and read. Outside the ring a violet glow thins
// out by a dither pattern into exact black, which is transparent where it is drawn.
#include <cmath>

#include "art/noise.h"
#include "art/ramp.h"
#include "art/sdf.h"
#include "pi.h"
#include "pictures/palette.h"
#include "pictures/picture_files.h"

using namespace art;

namespace {

// The mushroom sign in the middle: a domed cap over a slender stem.
float MushroomSign(float x, float y) {
  float cap = std::max(SdEllipse(x, y, 0, -8, 62, 44), y - 0.0f);  // upper half of an ellipse
  cap = SmoothMin(cap, SdEllipse(x, y, 0, 0, 62, 7), 4);           // a rounded lip
  float stem = SdSegment(x, y, 0, 4, 2, 58, 12);
  stem = std::min(stem, SdEllipse(x, y, 2, 60, 24, 7));  // its foot
  return std::min(cap, stem);
}

}  // namespace

Canvas MakeEmblem() {
  constexpr int S = 340;
  constexpr float C = 170.0f;
  constexpr float Rim = 150.0f, RimWidth = 17.0f, Reach = 168.0f;
  // The sign sits small above the window where the portraits rest (230 x 126
  // round the centre), which stays dark and calm.
  constexpr float SignScale = 0.36f, SignY = -88.0f, WindowX = 119.0f, WindowY = 67.0f;
  Field ring(S, S), sign(S, S);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      float px = static_cast<float>(x) + 0.5f - C, py = static_cast<float>(y) + 0.5f - C;
      float r = std::hypot(px, py);
      ring.At(x, y) = std::fabs(r - (Rim - 0.5f * RimWidth)) - 0.5f * RimWidth;
      sign.At(x, y) = SignScale * MushroomSign(px / SignScale, (py - SignY) / SignScale);
    }
  const ColourRamp metal = {{0.0f, Hex(0x3A0C30)},
                            {0.35f, palette::Ember},
                            {0.6f, palette::Amber},
                            {0.8f, Hex(0xFFE7A8)},
                            {1.0f, palette::WarmWhite}};
  const Light light{-0.55f, -0.65f, 0.52f, 28.0f};
  Canvas c(S, S);
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      float px = static_cast<float>(x) + 0.5f - C, py = static_cast<float>(y) + 0.5f - C;
      float r = std::hypot(px, py);
      float angle = std::atan2(py, px);
      Rgb out{};
      float alpha = 1.0f;
      if (r < Rim - RimWidth + 1.0f) {
        // The field inside: indigo deepening to the centre, fine rays, a faint grain.
        float rays = std::pow(0.5f + 0.5f * std::cos(angle * 36.0f), 6.0f) * Smoothstep(20, 120, r);
        float grain = 0.5f + 0.5f * Fbm(px / 30, py / 30, 31, {.octaves = 4});
        out = Mix(palette::Night, palette::Indigo, 0.4f + 0.6f * r / Rim) * (0.7f + 0.5f * grain);
        out += palette::Violet * (0.25f * rays);
        // Concentric fine rings.
        float rings = OutlineCoverage(std::fmod(r + 1000.0f, 14.0f) - 7.0f, 0.4f) * Smoothstep(70, 110, r);
        out += palette::Teal * (0.22f * rings);
        out = out * (1.0f - 0.7f * FillCoverage(SdBox(px, py, 0, 0, WindowX, WindowY, 12) + 6.0f));
        // Cyan inner ring.
        out += palette::Cyan * OutlineCoverage(r - (Rim - RimWidth - 8.0f), 1.0f);
        out += palette::Cyan * (0.4f * Glow(std::fabs(r - (Rim - RimWidth - 8.0f)) - 1.0f, 2.5f, 12.0f));
        // The mushroom sign as neon tubing: bright lines on the dark field, so the
        // portraits that are added over the middle stay readable across it.
        float ds = sign.At(x, y);
        float sy = (py - SignY) / SignScale;  // in the sign's own drawing
        float capPart = Smoothstep(4, -4, sy);
        Rgb tube = Mix(palette::Cyan, Mix(palette::Magenta, palette::Amber, Smoothstep(-50, -5, sy)), capPart);
        float inside = FillCoverage(ds);
        // A faint fill, spots glowing through it.
        WorleyCell spot = Worley(px / (16 * SignScale), sy / 16, 33);
        float spots = capPart * inside * Smoothstep(0.30f, 0.18f, spot.f1);
        out = Mix(out, Mix(out, tube, 0.16f), inside);
        out += tube * (0.55f * spots);
        out += tube * (0.5f * Glow(std::fabs(ds) - 1.2f, 3.0f, 16.0f));
        out = Mix(out, Mix(tube, palette::WarmWhite, 0.45f), OutlineCoverage(ds, 1.2f));
      }
      // The metal ring.
      float dr = ring.At(x, y);
      if (dr < 1.0f) {
        BevelShade s = Bevel(ring, x, y, 6, light);
        // Engraved notches every 10 degrees.
        float notch =
            OutlineCoverage(std::fabs(std::fmod(angle / (2 * PiF) * 36.0f + 100.5f, 1.0f) - 0.5f) * 30.0f - 6.0f, 0.5f);
        Rgb m = metal(0.25f + 0.55f * s.diffuse + 0.2f * (py / Rim)) * (1.0f - 0.35f * notch * s.height) +
                palette::WarmWhite * (0.8f * s.specular);
        out = Mix(out, m, FillCoverage(dr));
      }
      // Twelve studs on the ring.
      for (int k = 0; k < 12; ++k) {
        float a = static_cast<float>(k) * (2 * PiF / 12.0f) - PiF / 2;
        float sx = std::cos(a) * (Rim - 0.5f * RimWidth), sy = std::sin(a) * (Rim - 0.5f * RimWidth);
        float dd = SdCircle(px, py, sx, sy, 5.0f);
        if (dd > 14) continue;
        Rgb gem = k % 3 == 0 ? palette::Cyan : (k % 3 == 1 ? palette::Magenta : palette::Amber);
        out += gem * Glow(dd, 3, 14);
        out = Mix(out, Mix(gem, palette::WarmWhite, Smoothstep(2, -4, dd)), FillCoverage(dd));
      }
      // The glow outside the ring, and the dithered fade of its opacity.
      if (r > Rim - 1.0f) {
        float g = Glow(r - Rim, 9, Reach - Rim);
        Rgb halo = Mix(palette::DeepViolet, palette::Magenta, g) * (0.4f + 0.9f * g);
        float ringCover = FillCoverage(dr);
        out = Mix(halo, out, ringCover);
        alpha = std::max(ringCover, g * 1.6f);
      }
      if (r >= Reach || (alpha < 1.0f && alpha <= OrderedThreshold(x, y))) out = {};
      c.At(x, y) = out;
    }
  }
  return c;
}
