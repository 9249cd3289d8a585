// The three credit portraits, in levels that the ramp turns black -> blue ->
// white and that are added onto the rippling background: so mostly dark, with
// the figure in blue and its light and the lettering near white. Each is a
// hologram card: a faint scanlined plate with a bright frame, a stylised bust in
// a ring at the left (with the tools of the person's trade), and the name plate
// at the right.
#include <algorithm>
#include <cmath>

#include "art/lettering.h"
#include "art/noise.h"
#include "art/sdf.h"
#include "pictures/picture_files.h"

using namespace art;

namespace {

constexpr int PortraitWidth = 230, PortraitHeight = 127;
constexpr float RingX = 60, RingY = 63, RingR = 50;

enum class Trait { Glasses, LongHair, Headphones };

struct Person {
  const char* name;
  const char* role;
  Trait trait;
  std::uint32_t seed;
};

const Person People[3] = {
    {"dravik", "code/3d/2d", Trait::Glasses, 1},
    {"pelmar", "logos", Trait::LongHair, 2},
    {"sarvon", "xm", Trait::Headphones, 3},
};

// The bust, in the ring's frame: head, neck and shoulders, with the person's hair.
float Bust(const Person& p, float x, float y) {
  float head = SdEllipse(x, y, RingX, RingY - 12, 17, 21);
  float neck = SdBox(x, y, RingX, RingY + 12, 7, 10, 3);
  float shoulders = SdEllipse(x, y, RingX, RingY + 50, 42, 28);
  float body = SmoothMin(SmoothMin(head, neck, 4), shoulders, 6);
  switch (p.trait) {
    case Trait::Glasses: {
      // Short spiky hair: a crown of small spikes over the head.
      float hair = SdEllipse(x, y, RingX, RingY - 25, 19, 12);
      for (int k = -3; k <= 3; ++k) {
        float fk = static_cast<float>(k);
        float spike = SdSegment(x, y, RingX + 5.0f * fk, RingY - 28, RingX + 8.0f * fk + 3,
                                RingY - 46 + std::fabs(fk) * 3.0f, 1.2f);
        hair = SmoothMin(hair, spike - 2.2f, 3.0f);
      }
      return std::min(body, hair);
    }
    case Trait::LongHair: {
      // Hair falling past the shoulders, parted in the middle.
      float hair = SdEllipse(x, y, RingX, RingY - 14, 23, 26);
      hair = SmoothMin(hair, SdBox(x, y, RingX, RingY + 8, 22, 16, 8), 6);
      float face = SdEllipse(x, y, RingX, RingY - 8, 13, 17);
      return std::min(body, std::max(hair, -face + 1.0f));
    }
    case Trait::Headphones: return body;
  }
  return body;
}

// Bright lines drawn over the bust: the features, and the tools of the trade.
float Lines(const Person& p, float x, float y) {
  float eyes = std::min(SdSegment(x, y, RingX - 10, RingY - 13, RingX - 4, RingY - 13, 1.2f),
                        SdSegment(x, y, RingX + 4, RingY - 13, RingX + 10, RingY - 13, 1.2f));
  float mouth = SdSegment(x, y, RingX - 5, RingY + 1, RingX + 5, RingY + 1, 0.8f);
  float d = std::min(eyes, mouth);
  switch (p.trait) {
    case Trait::Glasses: {
      float lens = std::min(std::fabs(SdBox(x, y, RingX - 7, RingY - 13, 6, 4.5f, 2)) - 0.8f,
                            std::fabs(SdBox(x, y, RingX + 7, RingY - 13, 6, 4.5f, 2)) - 0.8f);
      d = std::min(d, lens);
      // A wireframe cube floating by the shoulder.
      const float cx = RingX + 30, cy = RingY + 24, s = 9, o = 5;
      const float pts[8][2] = {{cx - s, cy - s},         {cx + s, cy - s},         {cx + s, cy + s},
                               {cx - s, cy + s},         {cx - s + o, cy - s - o}, {cx + s + o, cy - s - o},
                               {cx + s + o, cy + s - o}, {cx - s + o, cy + s - o}};
      const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
      for (const auto& e : edges)
        d = std::min(d, SdSegment(x, y, pts[e[0]][0], pts[e[0]][1], pts[e[1]][0], pts[e[1]][1], 0.7f));
      return d;
    }
    case Trait::LongHair: {
      // A pen across the lower left, its nib writing a swash.
      d = std::min(d, SdSegment(x, y, RingX - 34, RingY + 36, RingX - 12, RingY + 10, 2.2f));
      d = std::min(d, SdSegment(x, y, RingX - 12, RingY + 10, RingX - 7, RingY + 4, 0.8f));
      float swash = std::fabs(SdEllipse(x, y, RingX + 12, RingY + 30, 26, 8)) - 0.8f;
      swash = std::max(swash, RingY + 30 - y);
      return std::min(d, swash);
    }
    case Trait::Headphones: {
      float band = std::max(std::fabs(SdEllipse(x, y, RingX, RingY - 12, 24, 27)) - 2.2f, y - (RingY - 12));
      float cups = std::min(SdBox(x, y, RingX - 23, RingY - 10, 5, 9, 3), SdBox(x, y, RingX + 23, RingY - 10, 5, 9, 3));
      d = std::min(d, std::min(band, cups));
      // Two notes rising beside the head.
      auto note = [&](float nx, float ny) {
        float head = SdEllipse(x, y, nx, ny, 4.2f, 3.0f);
        float stem = SdSegment(x, y, nx + 3.6f, ny - 1, nx + 3.6f, ny - 16, 0.7f);
        float flag = SdSegment(x, y, nx + 3.6f, ny - 16, nx + 8.5f, ny - 10, 0.8f);
        return std::min(head, std::min(stem, flag));
      };
      return std::min(d, std::min(note(RingX + 32, RingY + 8), note(RingX + 40, RingY - 14)));
    }
  }
  return d;
}

}  // namespace

std::vector<std::uint8_t> MakePortrait(int who) {
  const Person& p = People[who];
  // Lettering: the name large, the role below a rule.
  Field text = EmptyDistance(PortraitWidth, PortraitHeight);
  // Large, so that the blur the scene gives them still leaves them readable.
  const float nameX = 165, nameY = 46;
  float nameSize = std::min(46.0f, SizeForWidth(p.name, 124, 1));
  AddText(text, {.text = p.name, .size = nameSize, .centreX = nameX, .centreY = nameY, .tracking = 1, .reach = 14});
  Field role = EmptyDistance(PortraitWidth, PortraitHeight);
  // The role as wide as the plate allows beside the ring, its strokes
  // thickened and its letters spaced, so that the scene's sideways smear of up
  // to nine pixels leaves gaps between them.
  const float roleX = 163;
  float roleSize = std::min(28.0f, SizeForWidth(p.role, 122, 3));
  AddText(role, {.text = p.role, .size = roleSize, .centreX = roleX, .centreY = 94, .tracking = 3, .reach = 8});
  Field bust(PortraitWidth, PortraitHeight);
  for (int y = 0; y < PortraitHeight; ++y)
    for (int x = 0; x < PortraitWidth; ++x)
      bust.At(x, y) = Bust(p, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  Field bustSmooth = Blur(bust, 1, 1);
  Field textSmooth = Blur(text, 1, 1);
  const Light rim{0.75f, -0.45f, 0.5f, 12.0f};

  Field level(PortraitWidth, PortraitHeight);
  for (int y = 0; y < PortraitHeight; ++y) {
    for (int x = 0; x < PortraitWidth; ++x) {
      float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // The plate: faint, scanlined, with a bright frame and a faint shimmer.
      float plate = SdBox(px, py, PortraitWidth / 2.0f, PortraitHeight / 2.0f, PortraitWidth / 2.0f - 3,
                          PortraitHeight / 2.0f - 4, 8);
      float scan = (y & 1) ? 0.07f : 0.11f;
      float shimmer = 0.03f * Fbm(px / 25, py / 25, p.seed, {.octaves = 3});
      float v = (scan + shimmer) * FillCoverage(plate);
      v = std::max(v, 0.52f * OutlineCoverage(plate + 1.5f, 0.7f));
      // The ring around the bust.
      float ringD = std::fabs(SdCircle(px, py, RingX, RingY, RingR)) - 1.0f;
      v = std::max(v, 0.62f * FillCoverage(ringD));
      v = std::max(v, 0.30f * Glow(ringD, 2.0f, 8.0f));
      // The bust, clipped by the ring: blue body, white rim light.
      float inRing = FillCoverage(SdCircle(px, py, RingX, RingY, RingR - 2));
      float b = bust.At(x, y);
      if (b < 1 && inRing > 0) {
        BevelShade s = Bevel(bustSmooth, x, y, 7, rim);
        float body =
            0.22f + 0.18f * s.diffuse + 0.12f * (0.5f + 0.5f * Fbm(px / 9, py / 9, p.seed + 7, {.octaves = 3}));
        body += 0.6f * s.specular + 0.38f * Smoothstep(-3.0f, -0.5f, b) * Clamp01(px - RingX + 8) / 8.0f;
        v = MixF(v, body, FillCoverage(b) * inRing);
      }
      float lines = Lines(p, px, py);
      v = std::max(v, 0.92f * FillCoverage(lines) * inRing);
      v = std::max(v, 0.35f * Glow(lines, 1.5f, 5.0f) * inRing);
      // The name: white chrome over a blue glow.
      float t = text.At(x, y);
      v = std::max(v, 0.42f * Glow(t, 3.0f, 14.0f));
      if (t < 1) {
        BevelShade s = Bevel(textSmooth, x, y, 2.5f, {-0.4f, -0.7f, 0.6f, 16.0f});
        v = MixF(v, 0.8f + 0.2f * s.diffuse + 0.25f * s.specular, FillCoverage(t));
      }
      // The rule and the role.
      float rule = SdBox(px, py, nameX, 71, 58, 0.6f);
      v = std::max(v, 0.55f * FillCoverage(rule) * Clamp01(1 - std::fabs(px - nameX) / 62));
      float r = role.At(x, y) - 0.9f;
      v = std::max(v, 0.15f * Glow(r, 1.5f, 4.0f));
      v = std::max(v, 1.0f * FillCoverage(r));
      level.At(x, y) = Clamp01(v);
    }
  }
  return ToLevels(level, Dither::Ordered);
}
