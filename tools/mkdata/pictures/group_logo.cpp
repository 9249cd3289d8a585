// The group logo of the opening scene: "tamsel" in chrome, a horizon reflected
// in the letters, a magenta glow and a light streak, on exact black. It is drawn
// scaled (100 % to 200 %) onto black, so its glow simply dithers down to black.
#include <cmath>

#include "art/lettering.h"
#include "art/ramp.h"
#include "art/sdf.h"
#include "pictures/palette.h"
#include "pictures/picture_files.h"

using namespace art;

namespace {

// Chrome: a sky fading down to a dark horizon, then a warm ground rising to a
// bright lower rim. v is 0 at the top of the letters, 1 at their foot.
Rgb Chrome(float v) {
  static const ColourRamp ramp = {{0.00f, Hex(0xF4FFFF)},  {0.20f, Hex(0xA8E4FF)}, {0.46f, Hex(0x2A4CB0)},
                                  {0.50f, Hex(0x1C0C3C)},  {0.53f, Hex(0x5A1850)}, {0.75f, palette::Magenta},
                                  {0.90f, palette::Amber}, {1.00f, Hex(0xFFF2C0)}};
  return ramp(v);
}

}  // namespace

Canvas MakeGroupLogo() {
  constexpr int W = 640, H = 360;
  const float tracking = 4;
  float size = SizeForWidth("tamsel", 440, tracking);
  Field d = EmptyDistance(W, H);
  InkBox box =
      AddText(d, {.text = "tamsel", .size = size, .centreX = 320, .centreY = 176, .tracking = tracking, .reach = 64});
  Field smooth = Blur(d, 1, 3);  // rounds the creases of the field at corners
  const Light light{-0.45f, -0.7f, 0.55f, 30.0f};
  const float glowReach = 60;
  Canvas c(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float dist = d.At(x, y);
      Rgb out{};
      // Halo: violet far out, magenta close in, exactly 0 at its reach.
      float g = Glow(dist - 2.5f, 14, glowReach);
      out += Mix(palette::Violet, palette::Magenta, Glow(dist, 8, 36)) * (g * 1.25f);
      out += palette::Indigo * (1.2f * Glow(dist, 40, glowReach + 4));
      // A thin dark keyline between chrome and glow keeps the letters crisp.
      float key = OutlineCoverage(dist - 1.5f, 1.2f);
      out = Mix(out, Hex(0x10051E), key * 0.85f);
      float fill = FillCoverage(dist);
      if (fill > 0) {
        float v = Clamp01((static_cast<float>(y) - box.top) / (box.bottom - box.top));
        // Ripples in the reflection, so the chrome looks curved, not painted.
        v += 0.03f * std::sin(static_cast<float>(x) * 0.045f + v * 5.0f);
        BevelShade s = Bevel(smooth, x, y, 8, light);
        Rgb metal = Chrome(v) * (0.35f + 0.8f * s.diffuse) + palette::CyanWhite * (0.9f * s.specular);
        // The rim catches light from the glow below it.
        metal += palette::Magenta * (0.25f * (1 - s.height));
        out = Mix(out, metal, fill);
      }
      // Horizontal light streak through the middle of the word.
      float dy = std::fabs(static_cast<float>(y) - 0.5f * (box.top + box.bottom) - 8);
      float dx = std::fabs(static_cast<float>(x) - 320);
      float streak = std::exp(-dy / 1.4f) * Clamp01(1 - dx / 330);
      streak *= streak;
      out += Mix(palette::Cyan, palette::CyanWhite, std::exp(-dx / 60)) * (streak * (1 - fill));
      c.At(x, y) = out;
    }
  }
  // A four-pointed glint on the top-left of the first letter.
  const float gx = box.left + 0.06f * (box.right - box.left), gy = box.top + 4;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float ax = std::fabs(static_cast<float>(x) - gx), ay = std::fabs(static_cast<float>(y) - gy);
      if (ax > 60 || ay > 60) continue;
      float star = std::exp(-ax / 1.2f) * Clamp01(1 - ay / 55) + std::exp(-ay / 1.2f) * Clamp01(1 - ax / 55);
      star += 0.8f * std::exp(-(ax * ax + ay * ay) / 40.0f);
      c.At(x, y) += palette::CyanWhite * star;
    }
  }
  return c;
}
