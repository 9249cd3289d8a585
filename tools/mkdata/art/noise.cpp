/*
 * Repeatable noise is built here from an integer hash of lattice coordinates and a seed, with no
 * stored state. Value and gradient noise blend hashed data from the four corners around a point,
 * and the fractal sums stack gradient noise at rising frequency with a fresh seed for each octave.
 * Cell noise instead turns the hash into one point per cell and searches the cells nearby. Tiling
 * works by wrapping coordinates just before they are hashed, so positions and distances stay
 * continuous.
 */
#include "art/noise.h"

#include <cmath>

namespace art {

// Both the shifts and the odd multipliers can be undone, so different inputs never collide; 0 maps
// to 0.
std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

std::uint32_t Hash2(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  // The seed is folded in with y, then x on top: two rounds of mixing, each
  // coordinate scaled by an odd constant so neighbouring points differ widely.
  return Hash(static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
              Hash(static_cast<std::uint32_t>(y) * 0xD8163841u + seed * 0x9E3779B9u));
}

float HashUnit(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  // The top 24 bits fit a float exactly, so the largest result is just under 1 and never rounds up
  // to it.
  return static_cast<float>(Hash2(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

namespace {

// Slope and curvature are 0 at both ends, so neighbouring cells meet without a crease.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

std::int32_t Wrap(std::int32_t i, std::int32_t period) {
  if (period <= 0) return i;
  // The remainder takes the sign of i: with a period of 4, -1 stays -1 and is moved up to 3.
  i %= period;
  return i < 0 ? i + period : i;
}

// Sixteen unit gradients, evenly around the circle.
constexpr float GradX[16] = {1.0f,         0.92387953f,  0.70710678f, 0.38268343f,  0.0f,         -0.38268343f,
                             -0.70710678f, -0.92387953f, -1.0f,       -0.92387953f, -0.70710678f, -0.38268343f,
                             0.0f,         0.38268343f,  0.70710678f, 0.92387953f};
constexpr float GradY[16] = {0.0f,        0.38268343f,  0.70710678f,  0.92387953f,  1.0f,         0.92387953f,
                             0.70710678f, 0.38268343f,  0.0f,         -0.38268343f, -0.70710678f, -0.92387953f,
                             -1.0f,       -0.92387953f, -0.70710678f, -0.38268343f};

float Corner(std::int32_t ix, std::int32_t iy, float fx, float fy, std::uint32_t seed, Period p) {
  // The top four bits pick one of the 16 directions; the result is its dot product with the offset
  // from this corner.
  std::uint32_t h = Hash2(Wrap(ix, p.x), Wrap(iy, p.y), seed) >> 28;
  return GradX[h] * fx + GradY[h] * fy;
}

// To the next octave: rotated by about 36.87 degrees (a 3-4-5 triangle), so
// lattice directions do not line up, scaled and shifted off the origin.
void NextOctave(float& x, float& y, float lacunarity, float shiftX, float shiftY) {
  constexpr float RotC = 0.8f, RotS = 0.6f;
  // Both results are computed before x or y changes, as each needs the old pair. Since 0.8 and 0.6
  // form a unit vector, lacunarity alone sets the scale.
  float nx = (RotC * x - RotS * y) * lacunarity;
  float ny = (RotS * x + RotC * y) * lacunarity;
  x = nx + shiftX;
  y = ny + shiftY;
}

}  // namespace

float ValueNoise(float x, float y, std::uint32_t seed, Period period) {
  // Floor, unlike a plain cast, keeps the fraction in 0 to 1 below zero: -0.3 lies in cell -1 at
  // 0.7.
  float fx = std::floor(x), fy = std::floor(y);
  auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  float tx = Fade(x - fx), ty = Fade(y - fy);
  auto v = [&](std::int32_t dx, std::int32_t dy) {
    return HashUnit(Wrap(ix + dx, period.x), Wrap(iy + dy, period.y), seed) * 2.0f - 1.0f;
  };
  return Lerp(Lerp(v(0, 0), v(1, 0), tx), Lerp(v(0, 1), v(1, 1), tx), ty);
}

float GradientNoise(float x, float y, std::uint32_t seed, Period period) {
  float fx = std::floor(x), fy = std::floor(y);
  auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  float rx = x - fx, ry = y - fy;
  float tx = Fade(rx), ty = Fade(ry);
  // Offsets are measured from each corner in turn. At a lattice point the one corner with weight
  // has a zero offset, hence the noise is 0.
  float a = Corner(ix, iy, rx, ry, seed, period);
  float b = Corner(ix + 1, iy, rx - 1.0f, ry, seed, period);
  float c = Corner(ix, iy + 1, rx, ry - 1.0f, seed, period);
  float d = Corner(ix + 1, iy + 1, rx - 1.0f, ry - 1.0f, seed, period);
  // 1.4 brings the usual range of 2D gradient noise close to -1 to 1.
  return 1.4f * Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

float Fbm(float x, float y, std::uint32_t seed, FbmShape shape) {
  float sum = 0, norm = 0, amp = 1;
  for (int i = 0; i < shape.octaves; ++i) {
    sum += amp * GradientNoise(x, y, seed + static_cast<std::uint32_t>(i) * 0x632BE5ABu);
    // Dividing by the summed amplitudes keeps the range steady: three octaves at gain 0.5 divide
    // by 1.75.
    norm += amp;
    amp *= shape.gain;
    NextOctave(x, y, shape.lacunarity, 17.31f, 9.77f);
  }
  return norm > 0 ? sum / norm : 0.0f;
}

float TileableFbm(float x, float y, std::uint32_t seed, Period period, FbmShape shape) {
  float sum = 0, norm = 0, amp = 1;
  for (int i = 0; i < shape.octaves; ++i) {
    sum += amp * GradientNoise(x, y, seed + static_cast<std::uint32_t>(i) * 0x632BE5ABu, period);
    norm += amp;
    amp *= shape.gain;
    // Point and period double together, so a move by the base period is still a whole period in
    // later octaves. The shape's lacunarity is not read here.
    x *= 2.0f;
    y *= 2.0f;
    period.x *= 2;
    period.y *= 2;
  }
  return norm > 0 ? sum / norm : 0.0f;
}

float Ridged(float x, float y, std::uint32_t seed, FbmShape shape) {
  float sum = 0, norm = 0, amp = 1, weight = 1;
  for (int i = 0; i < shape.octaves; ++i) {
    float n = 1.0f - std::fabs(GradientNoise(x, y, seed + static_cast<std::uint32_t>(i) * 0x2C1B3C6Du));
    n *= n;
    float v = n * weight;
    // Crests of one octave carry the detail of the next; flats stay calm.
    weight = v * 2.0f;
    // A value of 0.3 passes on a weight of 0.6; from 0.5 upwards the next octave comes through in
    // full.
    if (weight > 1.0f) weight = 1.0f;
    sum += v * amp;
    norm += amp;
    amp *= shape.gain;
    NextOctave(x, y, shape.lacunarity, 3.71f, 11.13f);
  }
  return norm > 0 ? sum / norm : 0.0f;
}

Vec2 DomainWarp(float x, float y, std::uint32_t seed, float strength, FbmShape shape) {
  // Separate seeds and offsets keep the two shifts from moving in step.
  float wx = Fbm(x + 1.7f, y + 9.2f, seed ^ 0xA511E9B3u, shape);
  float wy = Fbm(x + 8.3f, y + 2.8f, seed ^ 0x63D83595u, shape);
  return {x + strength * wx, y + strength * wy};
}

WorleyCell Worley(float x, float y, std::uint32_t seed, Period period) {
  float fx = std::floor(x), fy = std::floor(y);
  auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  float best1 = 1e30f, best2 = 1e30f;
  WorleyCell cell;
  for (std::int32_t dy = -1; dy <= 1; ++dy) {
    for (std::int32_t dx = -1; dx <= 1; ++dx) {
      std::int32_t cx = ix + dx, cy = iy + dy;
      // The hash sees the wrapped cell but the position below uses the unwrapped one, so a
      // repeated point still lies beside the sample across a seam.
      std::uint32_t h = Hash2(Wrap(cx, period.x), Wrap(cy, period.y), seed);
      float px = static_cast<float>(cx) + static_cast<float>(h & 0xFFFF) * (1.0f / 65536.0f);
      float py = static_cast<float>(cy) + static_cast<float>(h >> 16) * (1.0f / 65536.0f);
      float d2 = (px - x) * (px - x) + (py - y) * (py - y);
      if (d2 < best1) {
        // The old nearest must move to second place before it is overwritten.
        best2 = best1;
        best1 = d2;
        // Hashed again, because the bits of h already set the point's position.
        cell.id = Hash(h);
        cell.nearest = {px, py};
      } else if (d2 < best2) {
        best2 = d2;
      }
    }
  }
  cell.f1 = std::sqrt(best1);
  cell.f2 = std::sqrt(best2);
  return cell;
}

}  // namespace art
