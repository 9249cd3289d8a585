// The textures are painted for the light they get on screen: the shade table
// shows a texture's own colours at level 166, less below and up to about nine
// times brighter at 255, so the lit meshes' textures are painted darker than
// they should look close to the light, and the dome's sky brighter than it
// will look from afar.
#include "textures/show_textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "art/canvas.h"
#include "art/dither.h"
#include "art/lettering.h"
#include "art/noise.h"
#include "art/quantise.h"
#include "art/ramp.h"
#include "art/sdf.h"
#include "models/texture_atlas.h"
#include "pi.h"
#include "writers/pcx_writer.h"

using art::Canvas;
using art::ColourRamp;
using art::Hex;
using art::Rgb;

namespace {

constexpr int Side = TextureSide;

// Black must stay exactly black where the texture is added onto the frame.
ShowTexture Finish(const char* name, const Canvas& canvas, bool blackIsNothing = false) {
  art::QuantiseOptions options;
  options.reserveBlack = blackIsNothing;
  art::IndexedImage image = art::Quantise(canvas, options);
  return {name, EncodePcx(image.indices.data(), Side, Side, image.palette.data())};
}

// t from 0 to 1 across the rows of a band (clamped outside it).
float InBand(int y, AtlasBand band) { return art::Clamp01(float(y - band.lo) / float(band.hi - band.lo)); }

template <typename Paint>
Canvas PaintEach(Paint paint) {
  Canvas c(Side, Side);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) c.At(x, y) = paint(float(x), float(y));
  return c;
}

// "shrooms\pilz_b.pcx": stems, gills, moss and sky in their bands. Away from
// the light the grove gets levels of about 135 to 160, which show a texture
// at a half to two thirds of its own brightness: painted that much brighter.
ShowTexture GroveTexture() {
  const ColourRamp stem({{0.0f, Hex(0x3c2860)}, {0.45f, Hex(0x8064b8)}, {0.8f, Hex(0xbca4e0)}, {1.0f, Hex(0xe0d4f8)}});
  const ColourRamp gill({{0.0f, Hex(0x401440)}, {0.5f, Hex(0xa03078)}, {1.0f, Hex(0xf07098)}});
  // Moss and sky kept darker than the caps, so the glowing caps, the spores
  // and the stars stand out against them, but lit enough that the grove reads.
  const ColourRamp moss({{0.0f, Hex(0x0c2a2e)}, {0.4f, Hex(0x16524a)}, {0.75f, Hex(0x267e66)}, {1.0f, Hex(0x52bc8e)}});
  // Along the dome's u: the glow over the horizon, violet, then deep indigo overhead.
  const ColourRamp sky({{0.0f, Hex(0xd070b8)},
                        {0.15f, Hex(0x7a3092)},
                        {0.35f, Hex(0x4a2482)},
                        {0.65f, Hex(0x2a1a62)},
                        {1.0f, Hex(0x140c3a)}});
  return Finish("shrooms\\pilz_b.pcx", PaintEach([&](float x, float y) -> Rgb {
                  int row = int(y);
                  if (row < (PilzStemRows.hi + PilzGillRows.lo) / 2) {
                    // Fibres run along the stem: fine across it (u), long along it (v).
                    float f = art::Fbm(x / 5.0f, y / 60.0f, 11) * 0.6f + art::Fbm(x / 18.0f, y / 30.0f, 12) * 0.4f;
                    float foot = InBand(row, PilzStemRows);  // 1 at the foot
                    Rgb c = stem(art::Clamp01(0.55f + 0.5f * f - 0.25f * foot));
                    // Glowing freckles near the foot.
                    art::WorleyCell w = art::Worley(x / 9.0f, y / 9.0f, 13);
                    c += Hex(0x40d0e0) * (foot * art::Clamp01(1.0f - w.f1 * 3.2f));
                    return c;
                  }
                  if (row < (PilzGillRows.hi + PilzMossRows.lo) / 2) {
                    // Gills: thin radial blades round the cap (u), brighter towards the rim.
                    float t = InBand(row, PilzGillRows);
                    float blade = 0.5f + 0.5f * std::sin(x * 2 * PiF / 16.0f + art::Fbm(x / 20.0f, y / 20.0f, 21) * 2);
                    return gill(art::Clamp01(0.3f + 0.3f * blade + 0.3f * t));
                  }
                  if (row < (PilzMossRows.hi + PilzSkyRows.lo) / 2) {
                    art::Vec2 p = art::DomainWarp(x / 40.0f, y / 40.0f, 31, 0.8f);
                    float f = art::Fbm(p.x, p.y, 32);
                    Rgb c = moss(art::Clamp01(0.5f + 0.6f * f));
                    // Spores: small cyan points in the cells' hearts.
                    art::WorleyCell w = art::Worley(x / 11.0f, y / 11.0f, 33);
                    if ((w.id & 3) == 0) c += Hex(0x60fff0) * art::Clamp01(1.0f - w.f1 * 4.0f);
                    return c;
                  }
                  // The sky, by height along u (0 at the horizon), a faint drift of haze,
                  // and stars of one texel each, fewer and dimmer down at the glow.
                  float up = x / float(Side - 1);
                  Rgb c = sky(art::Clamp01(up + 0.08f * art::Fbm(x / 30.0f, y / 14.0f, 41)));
                  std::uint32_t h = art::Hash2(int(x), int(y), 42);
                  float star = float(h & 0xFFFF) / 65535.0f;
                  if (star < 0.012f * art::Smoothstep(0.08f, 0.35f, up) && up < 0.95f)
                    c = art::Mix(c, (h >> 24) % 3 ? Hex(0xffffff) : Hex(0xa0f0ff),
                                 0.7f + 0.3f * float((h >> 16) & 0xFF) / 255.0f);
                  return c;
                }));
}

// "shrooms\pilz_p.pcx": a glossy cap seen by the direction it faces. The
// middle faces the viewer; up (low rows) reflects the violet sky with a
// bright band of the horizon's glow, down the teal ground; a highlight sits
// up and to the left. The edge, where a cap turns away, stays soft, so a rim
// close to the light glows instead of burning white.
ShowTexture CapGloss() {
  const ColourRamp body({{0.0f, Hex(0x8a3098)}, {0.45f, Hex(0xe048c0)}, {0.8f, Hex(0xff80e0)}, {1.0f, Hex(0xffc0f0)}});
  return Finish("shrooms\\pilz_p.pcx", PaintEach([&](float x, float y) -> Rgb {
                  float nx = (x - 128) / 127, ny = (y - 128) / 127;
                  float r = std::min(1.0f, std::sqrt(nx * nx + ny * ny));
                  Rgb c = body(1.0f - r * r);
                  // Reflected world: sky above, the horizon's glow, ground below.
                  float horizon = art::Smoothstep(0.02f, 0.09f, ny);  // a crisp line, as in a gloss
                  c += art::Mix(Hex(0x6a4ab0), Hex(0x105848), horizon) * (0.55f * r);
                  float glowBand = std::exp(-std::pow((ny + 0.05f) / 0.12f, 2.0f));
                  c += Hex(0xff8ad0) * (0.45f * glowBand * r);
                  // Speckles of the cap's skin that catch the light.
                  art::WorleyCell w = art::Worley(x / 14.0f, y / 14.0f, 51);
                  c += Hex(0xffb0e0) * (0.35f * art::Clamp01(1.0f - w.f1 * 3.0f) * (1 - r));
                  // The highlight: a broad sheen and, in it, the sharp image of
                  // the light, a hard-edged spot that makes the cap read as glossy;
                  // a second, fainter window of light lower right.
                  float hx = nx + 0.25f, hy = ny + 0.45f;
                  float spot = std::exp(-(hx * hx + hy * hy) * 7.0f);
                  c = art::Screen(c, Hex(0xfff0f8) * (0.6f * spot));
                  float core = art::Clamp01((0.2f - std::sqrt(hx * hx + hy * hy)) * 60.0f);
                  c = art::Mix(c, Hex(0xfffcff), core);
                  float wx = nx - 0.34f, wy = ny - 0.30f;
                  float window = art::Clamp01((0.07f - std::max(std::fabs(wx), std::fabs(wy) * 0.6f)) * 60.0f);
                  c = art::Mix(c, Hex(0xffe8f8), 0.75f * window);
                  // Soft towards the edge.
                  return c * (1.0f - 0.35f * art::Smoothstep(0.8f, 1.0f, r));
                }));
}

// Soft radial light falling to exact black before the square's edge.
float Falloff(float x, float y, float reach) {
  float r = std::sqrt((x - 127.5f) * (x - 127.5f) + (y - 127.5f) * (y - 127.5f)) / reach;
  if (r >= 1.0f) return 0.0f;
  float edge = 1.0f - r * r;
  return edge * edge;
}

// "shrooms\flare.pcx": a warm glow with a white core and four faint rays, on
// its own palette: a ramp of heat from dark to white.
//
// The flare is added onto the frame, and the adding drops the lowest bit of
// every channel of the frame: plain black texels darken it by half a step on
// average, which shows as a dark square round the glow. So where the texture
// should add nothing, one texel in four adds two steps of each channel
// (palette entry 1), which gives the half step back on average; the glow
// rises smoothly out of that grey.
ShowTexture Flare() {
  constexpr int Ramp = 254;  // entries 2 to 255
  const ColourRamp heat({{0.0f, Hex(0x100810)},
                         {0.25f, Hex(0x7a2810)},
                         {0.5f, Hex(0xd86a20)},
                         {0.75f, Hex(0xffc080)},
                         {1.0f, Hex(0xffffff)}});
  std::array<std::uint8_t, 768> palette{};
  // Entry 1: two steps of red, green and blue in RGB565 (red and blue take
  // the top five bits of a palette byte, green the top six).
  palette[3] = 16;
  palette[4] = 8;
  palette[5] = 16;
  for (int k = 0; k < Ramp; ++k) {
    Rgb c = art::Clamp(heat(float(k) / (Ramp - 1)));
    const float channel[3] = {c.r, c.g, c.b};
    for (int ch = 0; ch < 3; ++ch)
      palette[static_cast<std::size_t>(3 * (k + 2) + ch)] =
          static_cast<std::uint8_t>(std::lround(channel[ch] * 255.0f));
  }
  std::vector<std::uint8_t> indices(Side * Side);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      float dx = float(x) - 127.5f, dy = float(y) - 127.5f;
      float r = std::sqrt(dx * dx + dy * dy);
      float glow = Falloff(float(x), float(y), 126.0f);
      float core = std::exp(-r * r / 180.0f);
      float rays = std::exp(-std::fabs(dx) / 3.0f) + std::exp(-std::fabs(dy) / 3.0f);
      float h = art::Clamp01(0.45f * glow * glow + 0.3f * glow * glow * glow + 0.8f * core + 0.2f * rays * glow * glow);
      // Below the first step of the ramp: entry 1 from one texel in four up to every one.
      float e = h * Ramp;
      float threshold = art::OrderedThreshold(x, y);
      int index =
          e < 1.0f ? (threshold < 0.25f + 0.75f * e ? 1 : 0) : 2 + std::min(Ramp - 1, int(e - 1.0f + threshold));
      indices[static_cast<std::size_t>(y * Side + x)] = static_cast<std::uint8_t>(index);
    }
  return {"shrooms\\flare.pcx", EncodePcx(indices.data(), Side, Side, palette.data())};
}

// The open sea's water at a texel of its band in "land\water1.pcx": mostly
// seen far off, many texels to a pixel, where any detail a few texels wide
// streaks towards the horizon: only long, soft swells over a dark bed.
Rgb SeaWater(float x, float y) {
  const ColourRamp water({{0.0f, Hex(0x020818)}, {0.5f, Hex(0x0a2444)}, {0.8f, Hex(0x1a4a6a)}, {1.0f, Hex(0x4a8aa0)}});
  float swell = art::Fbm(x / 110.0f, y / 90.0f, 76);
  return water(art::Clamp01(0.45f + 0.25f * swell)) + Hex(0x0c2226);
}

// "land\land7.pcx": the ground, mapped straight down: moss and violet rock in
// patches, glowing moss in the hollows. Lit from the eye it shows from about
// two thirds of its own brightness far off to twice it close by, and a hill
// the eye passes near up to nine times, so it is painted dark; its darkest
// texels stay above what the shade table turns to black at those levels.
// Below it the island's water, drawn at the ambient level alone (150, which
// shows a texel at 43/64 of its brightness): the open sea's water brightened
// by 64/43, so that where the island's water meets the open sea, drawn as it
// is, the two are alike.
ShowTexture Terrain() {
  const ColourRamp moss({{0.0f, Hex(0x10282c)}, {0.4f, Hex(0x1a4a44)}, {0.75f, Hex(0x2a6a58)}, {1.0f, Hex(0x4a8a70)}});
  const ColourRamp rock({{0.0f, Hex(0x1c1c34)}, {0.5f, Hex(0x3a3664)}, {0.85f, Hex(0x5e5a88)}, {1.0f, Hex(0x8a88b0)}});
  return Finish(
      "land\\land7.pcx", PaintEach([&](float x, float y) -> Rgb {
        if (int(y) >= (LandGroundRows.hi + LandWaterRows.lo) / 2) {
          float t = InBand(int(y), LandWaterRows);
          Rgb sea =
              SeaWater(x, float(WaterSeaRows.lo) + t * float(WaterSeaRows.hi - WaterSeaRows.lo)) * (64.0f / 43.0f);
          return {std::min(sea.r, 1.0f), std::min(sea.g, 1.0f), std::min(sea.b, 1.0f)};
        }
        y -= float(LandGroundRows.lo);
        constexpr art::Period Whole = {8, 8};  // the texture is mirrored, but its patches still join up smoothly
        art::Vec2 p = art::DomainWarp(x / 32.0f, y / 32.0f, 61, 0.7f);
        float f = art::Fbm(p.x, p.y, 62);
        float patches = art::Smoothstep(-0.15f, 0.2f, art::TileableFbm(x / 32.0f, y / 32.0f, 65, Whole));
        float cracks = art::Ridged(x / 24.0f, y / 24.0f, 63);
        Rgb ground = art::Mix(moss(art::Clamp01(0.55f + 0.5f * f)),
                              rock(art::Clamp01(0.5f + 0.5f * f)) * (1.0f - 0.3f * cracks), patches);
        art::WorleyCell w = art::Worley(x / 10.0f, y / 10.0f, 64);
        if ((w.id & 7) == 0) ground += Hex(0x20c0a0) * ((1 - patches) * art::Clamp01(1.0f - w.f1 * 5.0f));
        return ground * 0.75f;
      }));
}

// "land\water1.pcx": three bands. The lakes' band, black: the mesh that is
// added onto the frame there adds nothing. The open
// sea, drawn as it is. The night sky along u (0 at the horizon): a warm glow
// low down, violet, deep indigo overhead, and stars of one texel.
ShowTexture Water() {
  const ColourRamp sky({{0.0f, Hex(0xe08a70)},
                        {0.1f, Hex(0xc05a90)},
                        {0.3f, Hex(0x6a3a9a)},
                        {0.6f, Hex(0x2a2070)},
                        {1.0f, Hex(0x0e0c34)}});
  return Finish("land\\water1.pcx", PaintEach([&](float x, float y) -> Rgb {
                  int row = int(y);
                  if (row >= (WaterSeaRows.hi + WaterSkyRows.lo) / 2) {
                    float up = x / float(Side - 1);
                    Rgb c = sky(art::Clamp01(up + 0.05f * art::Fbm(x / 24.0f, y / 10.0f, 74)));
                    std::uint32_t h = art::Hash2(int(x), int(y), 75);
                    if (float(h & 0xFFFF) / 65535.0f < 0.01f * art::Smoothstep(0.15f, 0.4f, up))
                      c = art::Mix(c, Hex(0xf0f4ff), 0.6f + 0.4f * float((h >> 16) & 0xFF) / 255.0f);
                    return c;
                  }
                  if (row >= (WaterLakeRows.hi + WaterSeaRows.lo) / 2) return SeaWater(x, y);
                  return Rgb{};  // the lakes' band: black, so the lakes' face adds nothing
                }));
}

// "land\pilz5.pcx": the giant mushrooms, drawn unlit. The cap's skin as seen
// from above, a disc over the band's full width and height: a glowing crown,
// darker towards the rim, round pale spots. The pale fibrous stem below.
ShowTexture GiantSkin() {
  const ColourRamp cap({{0.0f, Hex(0x3a0a2a)}, {0.5f, Hex(0x8a1a4a)}, {0.85f, Hex(0xd04a4a)}, {1.0f, Hex(0xf08a50)}});
  const ColourRamp stem({{0.0f, Hex(0x2a2040)}, {0.6f, Hex(0x8a7aa0)}, {1.0f, Hex(0xcabed8)}});
  return Finish("land\\pilz5.pcx", PaintEach([&](float x, float y) -> Rgb {
                  int row = int(y);
                  if (row < (LandCapRows.hi + LandStemRows.lo) / 2) {
                    // The cap in its own units (1 is the cap's radius), as the model maps it.
                    float dx = (x / 255.0f - 0.5f) * 1.08f / 0.48f;
                    float dy = (InBand(row, LandCapRows) - 0.5f) * 1.08f / 0.48f;
                    float r = std::sqrt(dx * dx + dy * dy);
                    float f = art::Fbm(dx * 4.0f, dy * 4.0f, 81);
                    Rgb c = cap(art::Clamp01(1.0f - 0.7f * r + 0.15f * f));
                    art::WorleyCell w = art::Worley(dx * 5.0f + 11.0f, dy * 5.0f + 7.0f, 82);
                    float spot = art::Clamp01((0.3f - w.f1) * 10.0f) * (1 - 0.5f * art::Smoothstep(0.6f, 1.0f, r));
                    return art::Mix(c, Hex(0xf8e6d0), spot);
                  }
                  float t = InBand(row, LandStemRows);  // 0 under the cap, 1 at the foot
                  float f = art::Fbm(x / 4.0f, y / 50.0f, 83);
                  return stem(art::Clamp01(0.75f + 0.35f * f - 0.45f * t * t));
                }));
}

// "land\phong.pcx": the highlight added over the giant mushrooms, up and to
// the left of the middle, on black.
ShowTexture Highlight() {
  return Finish("land\\phong.pcx", PaintEach([](float x, float y) -> Rgb {
                  float g = Falloff(x + 26, y + 30, 110.0f);
                  float hot = std::pow(g, 6.0f);
                  Rgb c = Hex(0x3a50a0) * (0.5f * g * g) + Hex(0xd8f0ff) * hot;
                  c = art::Clamp(c);
                  return art::Luma(c) < 0.004f ? Rgb{} : c;
                }),
                true);
}

struct Greeting {
  const char* name;
  const char* big;       // the line that carries the panel
  const char* small[2];  // the lines under it
  std::uint32_t seed;
  Rgb deep, bright, ink, glow;
};

// A greeting panel: a background of warped noise in the panel's colours,
// a ring of light behind the words, lettering with a bevel and a glow. The
// panel is PanelAspect times wider than tall: it is painted at that shape and
// squeezed into the square texture, which the model stretches back.
ShowTexture GreetingPanel(const Greeting& g) {
  constexpr int Wide = static_cast<int>(Side * GreetPanelAspect);
  const float cx = Wide / 2.0f;
  // Lit well from the first frame: the darkest of the background is the deep
  // colour lifted, its middle half-way to the bright one.
  const ColourRamp back(
      {{0.0f, g.deep * 1.5f}, {0.55f, art::Mix(g.deep * 1.5f, g.bright, 0.5f)}, {1.0f, g.bright * 1.25f}});
  Canvas c(Wide, Side);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Wide; ++x) {
      art::Vec2 p = art::DomainWarp(float(x) / 40.0f, float(y) / 40.0f, g.seed, 1.5f);
      float f = art::Fbm(p.x, p.y, g.seed + 1);
      float ring = std::exp(-std::pow(art::SdCircle(float(x), float(y), cx, 112, 100) / 12.0f, 2.0f));
      float vignette = 1.0f - 0.2f * art::Smoothstep(90.0f, 260.0f, std::hypot(float(x) - cx, float(y) - 128));
      c.At(x, y) = back(art::Clamp01(0.5f + 0.45f * f)) * vignette + g.glow * (0.5f * ring);
    }
  // A frame a few pixels in from the edge, so the panel reads as a plate.
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Wide; ++x) {
      float d = -art::SdBox(float(x), float(y), cx, 127.5f, cx - 4, 124, 10);
      c.At(x, y) = art::Mix(c.At(x, y), g.glow * 0.9f, art::OutlineCoverage(d - 4, 1.4f));
    }

  art::Field text = art::EmptyDistance(Wide, Side);
  art::TextStyle big;
  big.text = g.big;
  big.size = std::min(92.0f, art::SizeForWidth(g.big, 340.0f));
  big.centreX = cx;
  big.centreY = 100;
  big.slant = 0.08f;
  art::AddText(text, big);
  art::Field small = art::EmptyDistance(Wide, Side);
  for (int k = 0; k < 2; ++k) {
    art::TextStyle line;
    line.text = g.small[k];
    line.size = std::min(38.0f, art::SizeForWidth(g.small[k], 340.0f));
    line.centreX = cx;
    line.centreY = 172.0f + 40.0f * k;
    art::AddText(small, line);
  }
  art::Field smooth = art::Blur(text, 1, 1);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Wide; ++x) {
      Rgb& p = c.At(x, y);
      float d = text.At(x, y);
      // Glow and a dark drop shadow first, then the bevelled letters.
      p = p * (1.0f - 0.6f * art::FillCoverage(text.At(std::max(0, x - 3), std::max(0, y - 3)) - 2));
      p += g.glow * (0.9f * art::Glow(d, 6.0f, 20.0f));
      art::BevelShade b = art::Bevel(smooth, x, y, 4.0f);
      Rgb letter = g.ink * (0.5f + 0.6f * b.diffuse) + Hex(0xffffff) * (0.7f * b.specular);
      p = art::Mix(p, letter, art::FillCoverage(d));
      float s = small.At(x, y);
      p = p * (1.0f - 0.6f * art::FillCoverage(s - 2.5f));
      p = art::Mix(p, Hex(0xfff8ff), art::FillCoverage(s));
    }
  // Squeezed to the texture's width: each texel the mean of the wide
  // picture's columns it covers.
  Canvas square(Side, Side);
  constexpr float Step = float(Wide) / Side;
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      Rgb sum;
      constexpr int Taps = 4;
      for (int k = 0; k < Taps; ++k) sum += c.Sample((float(x) + (k + 0.5f) / Taps) * Step - 0.5f, float(y));
      square.At(x, y) = sum * (1.0f / Taps);
    }
  return Finish(g.name, square);
}

// Invented groups only: the panels greet no real group or person.
const Greeting Greetings[4] = {
    {"greetz\\t1.pcx",
     "hello",
     {"to the whole demo scene", "and everyone watching"},
     101,
     Hex(0x2a1050),
     Hex(0x7a3aaa),
     Hex(0xffc070),
     Hex(0xff7a40)},
    {"greetz\\t2.pcx",
     "glasmoth",
     {"kerbwerk  *  lumenkrill", "halvrund  *  tidewyrm"},
     111,
     Hex(0x0a3040),
     Hex(0x2a8a8a),
     Hex(0xb0f4ff),
     Hex(0x40d0f0)},
    {"greetz\\t3.pcx",
     "orbfennel",
     {"quillmoss  *  zinnober", "and every late night"},
     121,
     Hex(0x3a0a32),
     Hex(0xaa2a72),
     Hex(0xffd0ec),
     Hex(0xff50b0)},
    {"greetz\\t4.pcx",
     "and you",
     {"who watch this", "- thank you -"},
     131,
     Hex(0x141a48),
     Hex(0x3a4aa8),
     Hex(0xf0f4ff),
     Hex(0x9aa0ff)},
};

}  // namespace

std::vector<ShowTexture> MakeShowTextures() {
  std::vector<ShowTexture> all = {GroveTexture(), CapGloss(), Flare(), Terrain(), Water(), GiantSkin(), Highlight()};
  for (const Greeting& g : Greetings) all.push_back(GreetingPanel(g));
  return all;
}

void AddShowTextures(ZipArchive& archive) {
  for (ShowTexture& t : MakeShowTextures()) archive.Add(t.name, std::move(t.pcx));
}
