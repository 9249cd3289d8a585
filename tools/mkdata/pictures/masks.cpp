// The wipe masks. A pixel stays white while its level is at or below a falling
// threshold, so high levels show first: the level field is the animation. Each
// opens at once on the first share of its order (the top level, shown on the
// scene's first tick after the white, with the switch's hit), and the rest is
// ranked (equalised) so the reveal moves on at an even pace through the other
// 255 levels.
#include <algorithm>
#include <cmath>

#include "art/noise.h"
#include "pi.h"
#include "pictures/picture_files.h"

using namespace art;

namespace {

constexpr int MaskWidth = 640, MaskHeight = 360;

// Levels from a reveal order (small values first): the first `opening` share
// of the pixels at level 255, the rest ranked so that each of the levels 254 to
// 0 holds the same number of pixels, the first highest.
std::vector<std::uint8_t> RevealLevels(const Field& order, float opening) {
  Field rank = Equalise(order);
  std::vector<std::uint8_t> levels(rank.values.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    float r = rank.values[i];
    int level = r < opening ? 255 : 254 - std::min(254, static_cast<int>((r - opening) / (1 - opening) * 255.0f));
    levels[i] = static_cast<std::uint8_t>(level);
  }
  return levels;
}

}  // namespace

// Credits: the middle round the emblem at once, then a three-armed spiral
// sweeping outwards, its edge frayed by noise into flame-like tongues.
std::vector<std::uint8_t> MakeCreditsMask() {
  Field order(MaskWidth, MaskHeight);  // small values are revealed first
  for (int y = 0; y < MaskHeight; ++y)
    for (int x = 0; x < MaskWidth; ++x) {
      float px = static_cast<float>(x) + 0.5f - 320, py = static_cast<float>(y) + 0.5f - 180;
      float r = std::hypot(px, py) / 367.0f;  // 0 at the centre, 1 in the corners
      float angle = std::atan2(py, px);
      // Position along the arms: the angle wound by the radius.
      float arm = (angle + 7.0f * r) * (3.0f / (2 * PiF));
      arm -= std::floor(arm);
      float fray = Fbm(static_cast<float>(x) / 40, static_cast<float>(y) / 40, 81, {.octaves = 5});
      order.At(x, y) = 0.62f * r + 0.3f * arm + 0.09f * fray;
    }
  return RevealLevels(order, 0.3f);
}

// Mushrooms: the white burns away from a few hot spots, with ragged, glowing
// edges that run together until only thin white veins are left.
std::vector<std::uint8_t> MakeShroomMask() {
  struct Spot {
    float x, y, weight;
  };
  const Spot spots[] = {{320, 190, 1.0f},  {120, 90, 0.8f}, {530, 110, 0.85f}, {180, 300, 0.7f},
                        {470, 290, 0.75f}, {40, 220, 0.5f}, {610, 250, 0.55f}};
  Field order(MaskWidth, MaskHeight);
  for (int y = 0; y < MaskHeight; ++y)
    for (int x = 0; x < MaskWidth; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      float nearest = 1e9f;
      for (const Spot& s : spots) nearest = std::min(nearest, std::hypot(fx - s.x, fy - s.y) / (s.weight * 300));
      Vec2 w = DomainWarp(fx / 90, fy / 90, 82, 0.5f, {.octaves = 4});
      float burn = Fbm(w.x, w.y, 83, {.octaves = 5});
      // Cell walls burn last: they become the final veins.
      WorleyCell cell = Worley(fx / 38, fy / 38, 84);
      float vein = std::exp(-(cell.f2 - cell.f1) * 7.0f);
      order.At(x, y) = nearest + 0.35f * burn + 0.22f * vein;
    }
  return RevealLevels(order, 0.3f);
}
