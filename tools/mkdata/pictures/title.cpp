// The title: a background made for the swirl and the "vyr" logo in levels.
// The swirl only ever reads a disc of about 150 pixels around the centre, and
// magnifies its middle several times, so the background puts its finest detail
// and strongest contrasts there: a blazing core, spiral arms of violet and teal
// gas, amber filaments, cells of light and stars, with calmer colour further out.
#include <cmath>

#include "art/lettering.h"
#include "art/noise.h"
#include "art/ramp.h"
#include "art/sdf.h"
#include "pictures/palette.h"
#include "pictures/picture_files.h"

using namespace art;

Canvas MakeTitleBackground() {
  constexpr int W = 640, H = 360;
  const ColourRamp gas = {{0.00f, palette::Night},   {0.22f, palette::Indigo}, {0.40f, palette::Violet},
                          {0.52f, palette::Magenta}, {0.60f, palette::Amber},  {0.68f, palette::Magenta},
                          {0.78f, palette::DeepTeal}, {0.90f, palette::Teal},   {1.00f, palette::Cyan}};
  Canvas c(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float px = static_cast<float>(x) + 0.5f - 320, py = static_cast<float>(y) + 0.5f - 180;
      float r = std::hypot(px, py);
      float angle = std::atan2(py, px);
      // Gas wound into arms; the coordinates twist more towards the centre.
      float twist = angle + 2.2f * std::log(1.0f + r / 40.0f);
      float ax = std::cos(twist) * r / 70.0f, ay = std::sin(twist) * r / 70.0f;
      Vec2 w = DomainWarp(ax, ay, 91, 0.7f, {.octaves = 4});
      float f = 0.5f + 0.5f * Fbm(w.x * 1.4f, w.y * 1.4f, 92, {.octaves = 6, .gain = 0.55f});
      float arms = 0.5f + 0.5f * std::cos(2.0f * twist + 3.0f * f);
      float t = Clamp01(-0.05f + 0.6f * f + 0.45f * arms * arms);
      Rgb col = gas(t);
      // Filaments: ridged noise, fine, amber to white.
      float rid = Ridged(w.x * 3.0f, w.y * 3.0f, 93, {.octaves = 4});
      col += Mix(palette::Amber, palette::WarmWhite, rid) * (0.9f * std::pow(rid, 4.0f));
      // Cells of light, finer towards the centre where the swirl magnifies most.
      float cellScale = 14.0f + 30.0f * Smoothstep(0, 200, r);
      WorleyCell cell = Worley(static_cast<float>(x) / cellScale, static_cast<float>(y) / cellScale, 94);
      col += palette::Cyan * (0.2f * Smoothstep(0.08f, 0.0f, cell.f2 - cell.f1) * (1 - Smoothstep(60, 220, r)));
      // The core: a white-hot heart and a warm corona.
      col += Mix(palette::Amber, palette::WarmWhite, std::exp(-r / 8.0f)) * (1.2f * std::exp(-r / 16.0f));
      col += palette::Magenta * (0.3f * std::exp(-r / 60.0f));
      // Outside the swirl's reach, calmer and darker.
      col = col * (0.55f + 0.45f * (1 - Smoothstep(150, 330, r)));
      c.At(x, y) = col;
    }
  }
  // Stars of several sizes.
  for (int i = 0; i < 1400; ++i) {
    float sx = HashUnit(i, 0, 95) * W, sy = HashUnit(i, 1, 95) * H;
    float u = HashUnit(i, 2, 95);
    float b = 0.3f + 1.2f * u * u * u;
    for (int y = static_cast<int>(sy) - 2; y <= static_cast<int>(sy) + 2; ++y)
      for (int x = static_cast<int>(sx) - 2; x <= static_cast<int>(sx) + 2; ++x) {
        float dx = static_cast<float>(x) + 0.5f - sx, dy = static_cast<float>(y) + 0.5f - sy;
        c.Add(x, y, palette::CyanWhite * (b * std::exp(-(dx * dx + dy * dy) / (0.4f + u))));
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
  InkBox fit = AddText(probe, {.text = "vyr", .size = size, .centreX = 256, .centreY = 62, .tracking = tracking,
                               .slant = 0.12f, .reach = 1});
  size *= std::min(1.0f, 92.0f / (fit.bottom - fit.top));
  Field d = EmptyDistance(W, H);
  InkBox box = AddText(d, {.text = "vyr", .size = size, .centreX = 256, .centreY = 62, .tracking = tracking,
                           .slant = 0.12f, .reach = 24});
  // Speed bars out of both sides: three thin bars that taper away from the word.
  const float barY[3] = {box.top + 0.22f * (box.bottom - box.top), box.top + 0.42f * (box.bottom - box.top),
                         box.top + 0.62f * (box.bottom - box.top)};
  const float barReach[3] = {0.9f, 0.65f, 0.4f};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      for (int k = 0; k < 3; ++k) {
        float room = (box.left - 14) * barReach[k];
        float left = SdSegment(px, py, box.left - 14 - room, barY[k], box.left - 14, barY[k], 0.5f + 2.0f * (1.0f - static_cast<float>(k) * 0.3f));
        float right = SdSegment(px, py, box.right + 14, barY[2 - k], box.right + 14 + room, barY[2 - k], 0.5f + 2.0f * (1.0f - static_cast<float>(k) * 0.3f));
        // Thinner towards the outer ends.
        float taperL = Clamp01((px - (box.left - 14 - room)) / room), taperR = Clamp01((box.right + 14 + room - px) / room);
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
