// The title: a background made for the swirl and the "vyr" logo in levels.
// The swirl only ever reads a disc of about 150 pixels around the centre and
// magnifies it more the nearer the centre, so the background is drawn in
// log-polar coordinates: its features shrink with the radius and look the same
// size on screen at every magnification. A dark eye in the middle keeps the
// logo, which is added on top there, readable; around it spiral arms of violet,
// magenta and teal gas with amber filaments, against deep indigo gaps.
#include <cmath>

#include "art/angle.h"
#include "art/lettering.h"
#include "art/noise.h"
#include "art/ramp.h"
#include "art/sdf.h"
#include "pictures/palette.h"
#include "pictures/picture_files.h"

using namespace art;

Canvas MakeTitleBackground() {
  constexpr int W = 640, H = 360;
  constexpr float Pi = 3.14159265f;
  constexpr std::int32_t Around = 9;  // noise cells once round the circle
  const ColourRamp gas = {{0.00f, palette::Night},  {0.25f, palette::Indigo},   {0.42f, palette::DeepViolet},
                          {0.56f, palette::Violet}, {0.70f, palette::Magenta},  {0.82f, palette::Amber},
                          {0.94f, Hex(0xFFD890)},   {1.00f, palette::WarmWhite}};
  const ColourRamp cold = {
      {0.00f, palette::Night}, {0.35f, palette::DeepTeal}, {0.7f, palette::Teal}, {1.00f, palette::CyanWhite}};
  Canvas c(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float px = static_cast<float>(x) + 0.5f - 320, py = static_cast<float>(y) + 0.5f - 180;
      float r = std::max(1.0f, std::hypot(px, py));
      float turn = Angle(py, px) / (2 * Pi);                                      // -0.5 to 0.5
      float depth = std::log(r / 40.0f) * static_cast<float>(Around) / (2 * Pi);  // same units as around
      // Log-spiral coordinates: along an arm and across it.
      float a = turn * static_cast<float>(Around) + 1.1f * depth, b = depth;
      const Period round{Around, 0};
      float wa = a + 0.8f * TileableFbm(a, b, 101, round, {.octaves = 3});
      float wb = b + 0.8f * TileableFbm(a + 5.3f, b + 1.7f, 102, round, {.octaves = 3});
      float f = 0.5f + 0.5f * TileableFbm(wa, wb, 103, round, {.octaves = 5, .gain = 0.55f});
      // Three arms winding outwards; the gas clumps along them.
      float arm = 0.5f + 0.5f * std::cos(2 * Pi * (3.0f * turn + 0.35f * depth) + 4.0f * (f - 0.5f));
      float t = Clamp01(0.9f * arm * arm + 0.55f * (f - 0.5f) + 0.08f);
      // Near the middle, which lies under the logo, the arms stay below white.
      t *= MixF(0.72f, 0.95f, Smoothstep(25.0f, 90.0f, r));
      Rgb col = gas(t);
      // Teal gas in the gaps between the arms.
      float gap = (1 - arm) * Smoothstep(0.45f, 0.75f, f);
      col += cold(gap) * (0.8f * gap);
      // Filaments: thin bright ridges where a second field crosses zero.
      float ridge = 1 - std::fabs(TileableFbm(wa * 2.0f, wb * 2.0f, 104, {Around * 2, 0}, {.octaves = 3}));
      col += Mix(palette::Amber, palette::WarmWhite, ridge) * (0.8f * std::pow(ridge, 12.0f) * arm);
      // The eye: dark in the middle, a thin warm rim where the arms begin.
      float eye = Smoothstep(4.0f, 20.0f, r);
      col = Mix(Hex(0x0A0724) + palette::Violet * (0.25f * f), col, eye);
      col += palette::Magenta * (0.3f * std::exp(-std::pow((r - 13.0f) / 4.0f, 2.0f)));
      c.At(x, y) = col;
    }
  }
  // The swirl reads the disc within about 150 pixels of the middle and
  // magnifies it several times (up to about eight near the centre), sampling
  // the nearest pixel: there the picture is smoothed, more towards the centre,
  // so neighbouring pixels differ little, and its colours are put exactly on
  // the RGB565 levels, so the ordered dither leaves them alone. Magnified, a
  // pixel of dither or fine detail would show as a flat block.
  constexpr float Core = 110.0f, Soft = 150.0f, SoftEdge = 175.0f;
  const Canvas soft = Blur(c, 4, 3), smooth = Blur(c, 20, 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float r = std::hypot(static_cast<float>(x) + 0.5f - 320, static_cast<float>(y) + 0.5f - 180);
      Rgb v = Mix(smooth.At(x, y), soft.At(x, y), Smoothstep(40.0f, Core, r));
      v = Mix(v, c.At(x, y), Smoothstep(Soft, SoftEdge, r));
      if (r < Soft) {
        auto level = [](float channel, float top) { return std::round(Clamp01(channel) * top) / top; };
        v = {level(v.r, 31), level(v.g, 63), level(v.b, 31)};
      }
      c.At(x, y) = v;
    }
  // Stars outside that disc, larger further out as everything else is.
  for (int i = 0; i < 900; ++i) {
    float sx = HashUnit(i, 0, 105) * W, sy = HashUnit(i, 1, 105) * H;
    float r = std::hypot(sx - 320, sy - 180);
    if (r < SoftEdge) continue;
    float u = HashUnit(i, 2, 105);
    float size = 0.25f + 0.006f * r * (0.5f + u);
    float bright = 0.35f + 0.9f * u * u;
    int reach = static_cast<int>(3 * size) + 1;
    for (int y = static_cast<int>(sy) - reach; y <= static_cast<int>(sy) + reach; ++y)
      for (int x = static_cast<int>(sx) - reach; x <= static_cast<int>(sx) + reach; ++x) {
        float dx = static_cast<float>(x) + 0.5f - sx, dy = static_cast<float>(y) + 0.5f - sy;
        c.Add(x, y, palette::CyanWhite * (bright * std::exp(-(dx * dx + dy * dy) / (size * size))));
      }
  }
  return c;
}

// "vyr", 512 x 126 levels: bevelled letters whose faces reach white, a blue
// keyline and glow around them, and the classic cut lines through their lower half.
std::vector<std::uint8_t> MakeTitleLogo() {
  constexpr int W = 512, H = 126;
  const float tracking = 6;
  // As wide as fits while the ink, descender included, leaves room for the glow.
  float size = SizeForWidth("vyr", 380, tracking, 0.12f);
  Field probe = EmptyDistance(W, H);
  InkBox fit = AddText(
      probe,
      {.text = "vyr", .size = size, .centreX = 256, .centreY = 62, .tracking = tracking, .slant = 0.12f, .reach = 1});
  size *= std::min(1.0f, 92.0f / (fit.bottom - fit.top));
  Field d = EmptyDistance(W, H);
  InkBox box = AddText(
      d,
      {.text = "vyr", .size = size, .centreX = 256, .centreY = 62, .tracking = tracking, .slant = 0.12f, .reach = 24});
  // Speed bars out of both sides: three thin bars that taper away from the word.
  const float barY[3] = {box.top + 0.22f * (box.bottom - box.top), box.top + 0.42f * (box.bottom - box.top),
                         box.top + 0.62f * (box.bottom - box.top)};
  const float barReach[3] = {0.9f, 0.65f, 0.4f};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      for (int k = 0; k < 3; ++k) {
        float room = (box.left - 14) * barReach[k];
        float left = SdSegment(px, py, box.left - 14 - room, barY[k], box.left - 14, barY[k],
                               0.5f + 2.0f * (1.0f - static_cast<float>(k) * 0.3f));
        float right = SdSegment(px, py, box.right + 14, barY[2 - k], box.right + 14 + room, barY[2 - k],
                                0.5f + 2.0f * (1.0f - static_cast<float>(k) * 0.3f));
        // Thinner towards the outer ends.
        float taperL = Clamp01((px - (box.left - 14 - room)) / room),
              taperR = Clamp01((box.right + 14 + room - px) / room);
        d.At(x, y) = std::min(d.At(x, y), std::min(left + 2.5f * (1 - taperL), right + 2.5f * (1 - taperR)));
      }
    }
  Field smooth = Blur(d, 1, 2);
  const Light light{-0.4f, -0.75f, 0.55f, 20.0f};
  Field level(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float dist = d.At(x, y);
      // Glow: dark blue far out, deep blue close in.
      float v = 0.46f * Glow(dist, 7.0f, 24.0f);
      // Keyline: a full blue band just outside the letters.
      v = std::max(v, 0.5f * OutlineCoverage(dist - 2.0f, 1.2f));
      if (dist < 1) {
        BevelShade s = Bevel(smooth, x, y, 7, light);
        float vy = (static_cast<float>(y) - box.top) / (box.bottom - box.top);
        // Faces: white at the top, cooling to blue towards the foot; bevels lit.
        float face = 0.95f - 0.3f * vy + 0.25f * (s.diffuse - 0.6f) + 0.3f * s.specular;
        // Cut lines, thicker towards the foot.
        float period = 9.0f;
        float phase = std::fmod(static_cast<float>(y) - box.top, period);
        float cut = vy > 0.5f && phase < 1.0f + 4.0f * (vy - 0.5f) ? 1.0f : 0.0f;
        face = MixF(face, 0.42f, cut);
        v = MixF(v, Clamp01(face), FillCoverage(dist));
      }
      level.At(x, y) = v;
    }
  return ToLevels(level, Dither::Ordered);
}
