// The title: a background made for the swirl and the "vyr" logo in levels.
// The swirl only ever reads a disc of about 115 pixels around the centre and
// magnifies it more the nearer the centre, so the background is drawn in
// log-polar coordinates: its features shrink with the radius and look the same
// size on screen at every magnification. Outside the disc, spiral arms of
// violet, magenta and teal gas with amber filaments against deep indigo gaps;
// inside it a tunnel of hard-edged arms, rings and stars.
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
  // The swirl reads the disc within about 115 pixels of the middle (mostly
  // within 70) and magnifies it three to twelve times, sampling the nearest
  // pixel: a soft gradient there turns to fog. So the disc is drawn for that
  // magnification as a tunnel of light in log-polar coordinates, its shapes
  // shrinking towards the middle as the magnification grows: hard-edged arms
  // of magenta and amber winding in against deep indigo, cyan-white rings
  // crossing them, and stars in the gaps. Its colours lie exactly on the
  // RGB565 levels, so the ordered dither leaves them alone; magnified, a
  // dithered pixel would show as a flat block.
  constexpr float Disc = 150.0f, DiscEdge = 178.0f;
  const ColourRamp armRamp = {
      {0.00f, palette::Violet}, {0.45f, palette::Magenta}, {0.80f, palette::Amber}, {1.00f, Hex(0xFFE6A8)}};
  constexpr float Arms = 7, Twist = 1.6f, RingsPerFold = 3.0f;
  // Edges about one source pixel wide: hard at any magnification, no stair of
  // half-tones in between.
  auto edge = [](float signedPixels) { return Clamp01(0.5f + signedPixels); };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float px = static_cast<float>(x) + 0.5f - 320, py = static_cast<float>(y) + 0.5f - 180;
      float r = std::max(0.5f, std::hypot(px, py));
      if (r >= DiscEdge) continue;
      float turn = Angle(py, px) / (2 * Pi);
      float depth = std::log(r / 20.0f);
      // Pixels per unit of the log-polar coordinates here, to size the edges.
      float perTurn = 2 * Pi * r, perDepth = r;
      // Arms: a log spiral, each arm a band half as wide as its period, its
      // edges sharp, its brightness rising towards the leading edge.
      float sArm = turn * Arms + Twist * depth;
      float phase = sArm - std::floor(sArm);  // 0 to 1 across an arm and its gap
      float armPixels = perTurn / Arms;       // one period across, in pixels
      float inArm = edge(armPixels * std::min(phase, 0.55f - phase));
      float lit = Clamp01(phase / 0.55f);
      // Rings at equal steps of the log radius, a little under a fifth of the
      // step wide.
      float sRing = depth * RingsPerFold;
      float ringPhase = sRing - std::floor(sRing);
      float ringPixels = perDepth / RingsPerFold;
      float inRing = edge(ringPixels * (0.09f - std::fabs(ringPhase - 0.5f)));
      Rgb col = Mix(Hex(0x120A38), palette::DeepViolet, 0.5f + 0.5f * std::cos(2 * Pi * sArm));
      col = Mix(col, armRamp(0.25f + 0.75f * lit), inArm);
      col = Mix(col, palette::CyanWhite, inRing * (0.55f + 0.45f * inArm));
      // Stars in the gaps: one chance a cell of the log-polar grid, a hard
      // disc of a few pixels at most.
      const float cellsAround = 28, cellsDeep = 7;
      float ca = (turn + 0.5f) * cellsAround, cd = depth * cellsDeep;
      int ia = static_cast<int>(std::floor(ca)), id = static_cast<int>(std::floor(cd));
      if (r > 28 && HashUnit(ia, id, 106) < 0.45f) {
        float sa = static_cast<float>(ia) + 0.2f + 0.6f * HashUnit(ia, id, 107);
        float sd = static_cast<float>(id) + 0.2f + 0.6f * HashUnit(ia, id, 108);
        float dx = (ca - sa) * perTurn / cellsAround, dy = (cd - sd) * perDepth / cellsDeep;
        float size = std::max(0.9f, 0.022f * r);
        float star = edge(size - std::hypot(dx, dy)) * (1 - inArm);
        // A cross of rays through the bigger ones.
        float ray = std::min(std::fabs(dx), std::fabs(dy)) < 0.5f && std::hypot(dx, dy) < 3 * size ? 0.7f : 0.0f;
        col = Mix(col, palette::WarmWhite, std::max(star, ray * (1 - inArm)));
      }
      // The middle, under the logo, a dark eye ringed in magenta.
      col = Mix(Hex(0x0A0724), col, edge(r - 9.0f));
      col = Mix(col, palette::Magenta, edge(1.5f - std::fabs(r - 11.0f)));
      auto level = [](float channel, float top) { return std::round(Clamp01(channel) * top) / top; };
      Rgb exact = {level(col.r, 31), level(col.g, 63), level(col.b, 31)};
      c.At(x, y) = Mix(exact, c.At(x, y), Smoothstep(Disc, DiscEdge, r));
    }
  // Stars outside that disc, larger further out as everything else is.
  for (int i = 0; i < 900; ++i) {
    float sx = HashUnit(i, 0, 105) * W, sy = HashUnit(i, 1, 105) * H;
    float r = std::hypot(sx - 320, sy - 180);
    if (r < DiscEdge) continue;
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
