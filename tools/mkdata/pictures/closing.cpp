// The closing picture: the calm after the night. Dawn over still water: the sky
// warms from indigo to amber at the horizon, the last stars fade, far hills lie
// in mist, and a lone great mushroom on a small island glows softly, all of it
// mirrored in the lake, broken by slow ripples and the sun's path of glints.
#include <algorithm>
#include <cmath>

#include "art/lettering.h"
#include "art/noise.h"
#include "art/sdf.h"
#include "pictures/palette.h"
#include "pictures/picture_files.h"
#include "pictures/scenery.h"

using namespace art;

Canvas MakeClosingPicture() {
  constexpr int W = 640, H = 360;
  constexpr float Shore = 226;  // the water line
  Canvas c(W, H);
  PaintNightSky(c, {.horizon = Shore,
                    .seed = 60,
                    .top = Hex(0x0A0A2E),
                    .middle = Hex(0x2A1A5C),
                    .low = Hex(0x9A3A78),
                    .glow = Hex(0xFFB060),
                    .stars = 0.35f,
                    .aurora = 0.0f});
  // The sun just below the horizon: a wide warm glow.
  for (int y = 0; y < static_cast<int>(Shore) + 2; ++y)
    for (int x = 0; x < W; ++x) {
      float dx = (static_cast<float>(x) - 400) / 260, dy = (static_cast<float>(y) - Shore) / 90;
      float g = std::exp(-(dx * dx + dy * dy));
      c.At(x, y) += Mix(palette::Magenta, palette::Amber, g) * (0.45f * g);
      c.At(x, y) += palette::WarmWhite * (0.5f * std::exp(-(dx * dx * 9 + dy * dy * 16)));
    }
  // Long clouds lit from below.
  for (int y = 0; y < static_cast<int>(Shore); ++y)
    for (int x = 0; x < W; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      float band = std::exp(-std::pow((fy - 150) / 34, 2.0f));
      float cloud = Smoothstep(0.05f, 0.55f, Fbm(fx / 170, fy / 11, 61, {.octaves = 5}) + 0.15f) * band;
      float under = Clamp01(0.5f + 0.5f * Fbm(fx / 60, fy / 6, 62, {.octaves = 3}));
      Rgb lit = Mix(Hex(0x3A1A50), Mix(palette::Magenta, palette::Amber, under), 0.55f + 0.45f * (fy - 110) / 80);
      c.Blend(x, y, lit, 0.75f * cloud);
    }
  PaintHills(c, {.base = Shore - 14,
                 .amplitude = 18,
                 .scale = 170,
                 .seed = 63,
                 .colour = Hex(0x3A1C58),
                 .haze = 0.7f,
                 .rim = Hex(0xFF9A70)});
  PaintHills(c, {.base = Shore - 3,
                 .amplitude = 8,
                 .scale = 80,
                 .seed = 64,
                 .colour = Hex(0x20103C),
                 .haze = 0.45f,
                 .rim = Hex(0xC05A80)});
  // The island and its mushroom, left of the sun.
  const Mushroom lone{196, Shore - 6, 118, 70, -0.06f, palette::Cyan, 65};
  PaintMushroomLight(c, lone);
  for (int y = static_cast<int>(Shore) - 22; y < static_cast<int>(Shore) + 1; ++y)
    for (int x = 90; x < 320; ++x) {
      float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      float d = std::max(SdEllipse(px, py, 200, Shore + 4, 110, 20), py - Shore - 0.5f);
      float rough = 2.0f * Fbm(px / 14, py / 7, 66, {.octaves = 3});
      c.Blend(x, y, Mix(Hex(0x0E0A26), Hex(0x2A1A48), Clamp01((Shore - py) / 20)), FillCoverage(d + rough));
    }
  // Two small ones keep it company.
  const Mushroom small1{250, Shore - 8, 30, 17, 0.12f, palette::Amber, 71};
  const Mushroom small2{132, Shore - 5, 20, 12, -0.1f, palette::Magenta, 72};
  PaintMushroomLight(c, small1);
  PaintMushroomLight(c, small2);
  PaintMushroom(c, lone);
  PaintMushroom(c, small1);
  PaintMushroom(c, small2);
  // Mist along the far shore.
  for (int y = static_cast<int>(Shore) - 40; y < static_cast<int>(Shore) + 1; ++y)
    for (int x = 0; x < W; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      float mist = std::exp(-std::fabs(fy - Shore + 6) / 9) * (0.5f + 0.5f * Fbm(fx / 90, fy / 8, 67, {.octaves = 3}));
      c.Blend(x, y, Hex(0xE6A0B0), 0.35f * mist);
    }
  // The lake: the scene mirrored, rippled, darkened to teal in the depth.
  for (int y = static_cast<int>(Shore); y < H; ++y) {
    float depth = (static_cast<float>(y) - Shore) / (H - Shore);
    for (int x = 0; x < W; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      float wave = Fbm(fx / 140, fy * fy / 900, 68, {.octaves = 3});
      float sx = fx + wave * (2 + 14 * depth);
      float sy = 2 * Shore - fy + 1.5f * std::sin(fy * 0.9f + wave * 4) * depth;
      Rgb mirrored = c.Sample(sx, std::max(0.0f, sy));
      Rgb water = Mix(mirrored * 0.8f, Hex(0x082A3C), 0.15f + 0.55f * depth);
      // Sun path: glints on the ripples below the sun.
      float path = std::exp(-std::pow((fx - 400) / (30 + 90 * depth), 2.0f));
      float glint = Smoothstep(0.55f, 0.8f, 0.5f + 0.5f * Fbm(fx / 6, fy * 0.6f, 69, {.octaves = 2}));
      water += palette::Amber * (0.7f * path * glint * (1 - 0.6f * depth));
      // Faint lines where the surface turns to the sky.
      water += Hex(0x6A5AA0) * (0.08f * Smoothstep(0.6f, 0.9f, 0.5f + 0.5f * wave));
      c.At(x, y) = water;
    }
  }
  PaintSpores(c, {.count = 40, .seed = 70, .top = 120, .bottom = 220});
  // The sign-off, small in the clear sky over the sun: the show and its
  // makers, and a word for the people watching, in warm light with a soft glow.
  Field words = EmptyDistance(W, H), thanks = EmptyDistance(W, H);
  AddText(words, {.text = "vyr  by  tamsel", .size = 26, .centreX = 470, .centreY = 52, .tracking = 2});
  AddText(thanks, {.text = "thank you for watching", .size = 14, .centreX = 470, .centreY = 80, .tracking = 1.5f});
  for (int y = 20; y < 100; ++y)
    for (int x = 300; x < W; ++x) {
      const float d = words.At(x, y), t = thanks.At(x, y);
      c.At(x, y) += palette::Magenta * (0.35f * Glow(std::min(d, t), 3.0f, 14.0f));
      c.At(x, y) = Mix(c.At(x, y), palette::WarmWhite, FillCoverage(d));
      c.At(x, y) = Mix(c.At(x, y), Hex(0xFFD8B0), 0.85f * FillCoverage(t));
    }
  Bloom(c, 0.6f, 8, 0.5f);
  return c;
}
