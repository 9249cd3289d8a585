/*
 * Turns geometry into signed distances, and signed distances into coverage, glow and bevel
 * shading. The analytic shapes and SignedDistance both yield distances that are negative inside,
 * so the styling functions accept either. SignedDistance thresholds a mask, runs the squared
 * distance transform once towards the inside and once towards the outside, and merges the two into
 * one field. Bevel then reads that field at a pixel and its four neighbours to get a slope to
 * light.
 */
#include "art/sdf.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace art {

float SdCircle(float px, float py, float cx, float cy, float radius) { return std::hypot(px - cx, py - cy) - radius; }

float SdBox(float px, float py, float cx, float cy, float hx, float hy, float corner) {
  // Measured from the centre of the corner's rounding, so both are negative in the core. With hx
  // 10 and corner 2, a point 10 right of centre gives qx = 2, and subtracting corner at the end
  // puts it at 0, on the edge.
  float qx = std::fabs(px - cx) - hx + corner, qy = std::fabs(py - cy) - hy + corner;
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - corner;
}

float SdSegment(float px, float py, float ax, float ay, float bx, float by, float radius) {
  float pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
  float len2 = bax * bax + bay * bay;
  // Clamping makes points past either end measure to that end; a zero-length segment becomes a
  // circle round a.
  float h = len2 > 0 ? Clamp01((pax * bax + pay * bay) / len2) : 0.0f;
  return std::hypot(pax - bax * h, pay - bay * h) - radius;
}

float SdEllipse(float px, float py, float cx, float cy, float rx, float ry) {
  float x = (px - cx) / rx, y = (py - cy) / ry;
  float k0 = std::hypot(x, y);
  // At the exact centre k1 is 0 too, and the division below would give NaN.
  if (k0 <= 0) return -std::min(rx, ry);
  float k1 = std::hypot(x / rx, y / ry);
  return k0 * (k0 - 1.0f) / k1;
}

float SmoothMin(float a, float b, float k) {
  if (k <= 0) return std::min(a, b);
  // Once a and b differ by k or more, h is 0 or 1 and the correction vanishes, leaving the plain
  // minimum. At a == b, h is 0.5 and the result dips by k / 4.
  float h = Clamp01(0.5f + 0.5f * (b - a) / k);
  return MixF(b, a, h) - k * h * (1.0f - h);
}

float FillCoverage(float d) { return Clamp01(0.5f - d); }

float OutlineCoverage(float d, float halfWidth) { return Clamp01(halfWidth + 0.5f - std::fabs(d)); }

float Glow(float d, float radius, float reach) {
  if (d <= 0) return 1.0f;
  if (d >= reach) return 0.0f;
  // Subtracting the exponential's value at reach and rescaling keeps 1 at d = 0 while bringing the
  // end to 0.
  float tail = std::exp(-reach / radius);
  float g = (std::exp(-d / radius) - tail) / (1.0f - tail);
  // A soft knee at the far end, so the slope also reaches 0.
  float k = Clamp01((reach - d) / (0.25f * reach));
  return g * k * k * (3 - 2 * k);
}

namespace {

// Finite on purpose: two unseeded pixels subtract to 0, where infinities would give NaN.
constexpr float Far = 1e20f;

// Squared distance transform of one line (Felzenszwalb and Huttenlocher).
void DistanceLine(const float* f, int n, float* d, std::vector<int>& v, std::vector<float>& z) {
  v.resize(static_cast<std::size_t>(n));
  z.resize(static_cast<std::size_t>(n) + 1);
  // v[0..k] holds the parabolas forming the lower envelope; v[k] is lowest from z[k] to z[k + 1].
  // The line needs at least one element.
  int k = 0;
  v[0] = 0;
  z[0] = -Far;
  z[1] = Far;
  for (int q = 1; q < n; ++q) {
    float s;
    for (;;) {
      int p = v[static_cast<std::size_t>(k)];
      // Where parabolas q and p cross: with both f values 0, q = 4 and p = 0 give 16 / 8 = 2, the
      // midpoint.
      s = ((f[q] + static_cast<float>(q) * q) - (f[p] + static_cast<float>(p) * p)) /
          (2.0f * static_cast<float>(q - p));
      // The last parabola is overtaken before its own range starts, so it is lowest nowhere and is
      // dropped.
      if (s <= z[static_cast<std::size_t>(k)] && k > 0) {
        --k;
        continue;
      }
      break;
    }
    if (s <= z[static_cast<std::size_t>(k)]) {
      // k == 0 and the new parabola wins everywhere.
      v[0] = q;
      z[0] = -Far;
      z[1] = Far;
      continue;
    }
    ++k;
    v[static_cast<std::size_t>(k)] = q;
    z[static_cast<std::size_t>(k)] = s;
    z[static_cast<std::size_t>(k) + 1] = Far;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[static_cast<std::size_t>(k) + 1] < static_cast<float>(q)) ++k;
    int p = v[static_cast<std::size_t>(k)];
    // f is still read here for later q, so d must not be the same array.
    d[q] = static_cast<float>(q - p) * static_cast<float>(q - p) + f[p];
  }
}

// Squared distance of every pixel to the nearest pixel where seed is true.
std::vector<float> SquaredDistance(const std::vector<bool>& seed, int w, int h) {
  std::vector<float> grid(seed.size());
  for (std::size_t i = 0; i < seed.size(); ++i) grid[i] = seed[i] ? 0.0f : Far;
  std::vector<float> line(static_cast<std::size_t>(std::max(w, h))), out(line.size());
  std::vector<int> v;
  std::vector<float> z;
  // Columns first, then rows over their results: a seed 4 down and 3 across leaves 16 after the
  // first pass and 25 after the second.
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) line[static_cast<std::size_t>(y)] = grid[static_cast<std::size_t>(y) * w + x];
    DistanceLine(line.data(), h, out.data(), v, z);
    for (int y = 0; y < h; ++y) grid[static_cast<std::size_t>(y) * w + x] = out[static_cast<std::size_t>(y)];
  }
  for (int y = 0; y < h; ++y) {
    float* row = grid.data() + static_cast<std::ptrdiff_t>(y) * w;
    DistanceLine(row, w, out.data(), v, z);
    std::copy(out.begin(), out.begin() + w, row);
  }
  return grid;
}

}  // namespace

Field SignedDistance(const Field& coverage) {
  const int w = coverage.width, h = coverage.height;
  std::vector<bool> inside(coverage.values.size()), outside(coverage.values.size());
  for (std::size_t i = 0; i < inside.size(); ++i) {
    inside[i] = coverage.values[i] >= 0.5f;
    outside[i] = !inside[i];
  }
  std::vector<float> toInside = SquaredDistance(inside, w, h);
  std::vector<float> toOutside = SquaredDistance(outside, w, h);
  Field d(w, h);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    float c = coverage.values[i];
    // The inverse of FillCoverage's ramp: coverage 0.75 gives -0.25. Other pixels shift by half a
    // pixel because the edge lies midway between centres, so neighbours across it get -0.5 and
    // 0.5. A mask with no edge at all yields magnitudes near 1e10.
    if (c > 0.0f && c < 1.0f)
      d.values[i] = 0.5f - c;
    else if (inside[i])
      d.values[i] = 0.5f - std::sqrt(toOutside[i]);
    else
      d.values[i] = std::sqrt(toInside[i]) - 0.5f;
  }
  return d;
}

BevelShade Bevel(const Field& d, int x, int y, float width, const Light& light) {
  auto height = [&](int px, int py) {
    // Clamping repeats the border pixels, so neighbours beyond the field are safe to ask for.
    px = std::clamp(px, 0, d.width - 1);
    py = std::clamp(py, 0, d.height - 1);
    float t = Clamp01(-d.At(px, py) / width);
    return 1.0f - (1.0f - t) * (1.0f - t);
  };
  BevelShade s;
  s.height = height(x, y);
  // The surface rises by width pixels over the bevel, so slopes are in pixels.
  float gx = (height(x + 1, y) - height(x - 1, y)) * 0.5f * width;
  float gy = (height(x, y + 1) - height(x, y - 1)) * 0.5f * width;
  float nx = -gx, ny = -gy, nz = 1.0f;
  float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
  nx /= nl;
  ny /= nl;
  nz /= nl;
  float ll = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
  float lx = light.x / ll, ly = light.y / ll, lz = light.z / ll;
  s.diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
  // Half vector between the light and a viewer straight above, at (0, 0, 1).
  float hx = lx, hy = ly, hz = lz + 1.0f;
  float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  float nh = std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl);
  s.specular = std::pow(nh, light.shininess);
  return s;
}

}  // namespace art
