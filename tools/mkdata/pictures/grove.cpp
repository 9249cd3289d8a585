// The picture of scene 3: a grove of glowing mushrooms under a night sky. Back
// to front: a sky from deep indigo to a violet horizon with a teal aurora, stars
// and a crescent moon; two ridges of hills in haze; mossy ground; the mushrooms,
// each lighting the ground and the air around it; spores and a final bloom.
#include <algorithm>
#include <cmath>

#include "art/noise.h"
#include "art/ramp.h"
#include "art/sdf.h"
#include "pictures/palette.h"
#include "pictures/picture_files.h"
#include "pictures/scenery.h"

using namespace art;

namespace {

constexpr int GroveWidth = 640, GroveHeight = 360;

const Mushroom Grove[] = {
    // x, foot y, height, cap radius, lean, colour (cap light), seed
    {92, 300, 92, 52, -0.12f, palette::Cyan, 1},   {168, 318, 58, 30, 0.10f, palette::Magenta, 2},
    {238, 286, 40, 22, -0.05f, palette::Amber, 3}, {330, 312, 150, 84, 0.05f, palette::Magenta, 4},
    {420, 296, 62, 34, -0.14f, palette::Amber, 5}, {470, 322, 36, 20, 0.18f, palette::Cyan, 6},
    {548, 304, 112, 62, -0.08f, palette::Cyan, 7}, {612, 330, 44, 26, 0.2f, palette::Magenta, 8},
    {40, 340, 34, 20, 0.1f, palette::Amber, 9},
};

}  // namespace

Canvas MakeGrove() {
  Canvas c(GroveWidth, GroveHeight);
  PaintNightSky(c, {.horizon = 250, .seed = 40, .moonX = 500, .moonY = 70, .moonRadius = 26});
  PaintHills(c, {.base = 232, .amplitude = 28, .scale = 150, .seed = 41, .colour = Hex(0x2A1650), .haze = 0.55f});
  PaintHills(c, {.base = 262, .amplitude = 22, .scale = 90, .seed = 42, .colour = Hex(0x160C34), .haze = 0.3f});
  // Ground: dark moss, lighter towards the horizon.
  for (int y = 0; y < GroveHeight; ++y)
    for (int x = 0; x < GroveWidth; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      float ground = 270 + 10 * Fbm(fx / 120, 0.3f, 43, {.octaves = 3});
      if (fy < ground - 1) continue;
      float moss = 0.5f + 0.5f * Fbm(fx / 18, fy / 6, 44, {.octaves = 4});
      Rgb col = Mix(Hex(0x0A0C26), Hex(0x0E2A36), moss) * (0.8f + 0.5f * (1 - (fy - ground) / 100));
      c.Blend(x, y, col, Clamp01(fy - ground + 1));
    }
  for (const Mushroom& m : Grove) PaintMushroomLight(c, m);
  for (const Mushroom& m : Grove) PaintMushroom(c, m);
  PaintGrass(c, {.count = 900, .seed = 46, .top = 300, .bottom = 364});
  PaintSpores(c, {.count = 260, .seed = 45, .top = 120, .bottom = 340});
  Bloom(c, 0.55f, 6, 0.6f);
  return c;
}
