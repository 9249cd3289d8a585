// Pieces of the show's night landscape, shared by the grove picture and the
// closing picture: the sky, hill ridges, glowing mushrooms and floating spores.
#pragma once
#include <cstdint>

#include "art/canvas.h"

struct SkySpec {
  float horizon = 250;  // row where the sky meets the land
  std::uint32_t seed = 1;
  float moonX = 0, moonY = 0, moonRadius = 0;  // no moon when the radius is 0
  art::Rgb top = art::Hex(0x05051A), middle = art::Hex(0x1A1248), low = art::Hex(0x3A1660),
           glow = art::Hex(0x7A2C78);  // glow: the haze just above the horizon
  float stars = 1.0f;                  // how many (1: a clear night)
  float aurora = 1.0f;                 // strength of the teal curtains
};
void PaintNightSky(art::Canvas& canvas, const SkySpec& sky);

struct HillSpec {
  float base = 240;      // the ridge's mean row
  float amplitude = 20;  // rows up and down
  float scale = 120;     // pixels per bump
  std::uint32_t seed = 1;
  art::Rgb colour;                    // of the slopes
  float haze = 0.5f;                  // how much the sky's glow veils them
  art::Rgb rim = art::Hex(0x8A3C9C);  // the ridge line's light
};
void PaintHills(art::Canvas& canvas, const HillSpec& hills);

struct Mushroom {
  float x, foot;   // foot of the stem
  float height;    // from the foot to the cap's underside
  float radius;    // half the cap's width
  float lean;      // sideways shift of the cap per unit of height
  art::Rgb light;  // the colour its cap glows in
  std::uint32_t seed;
};
// The light a mushroom throws on the air and the ground; paint all of these first.
void PaintMushroomLight(art::Canvas& canvas, const Mushroom& m);
void PaintMushroom(art::Canvas& canvas, const Mushroom& m);

struct SporeSpec {
  int count = 200;
  std::uint32_t seed = 1;
  float top = 0, bottom = 360;  // rows they float between
};
void PaintSpores(art::Canvas& canvas, const SporeSpec& spores);

struct GrassSpec {
  int count = 300;
  std::uint32_t seed = 1;
  float top = 300, bottom = 360;  // rows the blades grow from
  art::Rgb colour = art::Hex(0x070818);
  art::Rgb tip = art::Hex(0x1A6A70);  // light caught at the tips
};
// Dark blades of grass, a silhouette that frames the foreground.
void PaintGrass(art::Canvas& canvas, const GrassSpec& grass);
