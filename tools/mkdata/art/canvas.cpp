/*
 * Does the colour arithmetic, point reads, box blurs and tone operations on float pictures. Canvas
 * and Field go through the same bilinear and blur templates, so a change to edge handling there
 * reaches both. Blur and Equalise return a new grid and leave their input alone, while Blend, Add
 * and Bloom change the canvas in place. Painting may push channels above 1, and only Clamp and
 * Screen bring them back.
 */
#include "art/canvas.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace art {

namespace {

// Bilinear read of a canvas or field, coordinates clamped to it.
template <typename Grid>
auto Bilinear(const Grid& g, float x, float y) {
  // The grid needs at least one column and one row, since clamp requires its upper limit not to
  // lie below 0.
  x = std::clamp(x, 0.0f, static_cast<float>(g.width - 1));
  y = std::clamp(y, 0.0f, static_cast<float>(g.height - 1));
  int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  // On the last column x1 falls back to x0, so nothing outside is read. For x = 2.25 in a width of
  // 4, columns 2 and 3 are mixed 75 to 25.
  int x1 = std::min(x0 + 1, g.width - 1), y1 = std::min(y0 + 1, g.height - 1);
  float tx = x - static_cast<float>(x0), ty = y - static_cast<float>(y0);
  auto lerp = [](const auto& a, const auto& b, float t) { return a + (b - a) * t; };
  return lerp(lerp(g.At(x0, y0), g.At(x1, y0), tx), lerp(g.At(x0, y1), g.At(x1, y1), tx), ty);
}

}  // namespace

Rgb Hex(std::uint32_t rgb) {
  return {static_cast<float>(rgb >> 16 & 255) / 255.0f, static_cast<float>(rgb >> 8 & 255) / 255.0f,
          static_cast<float>(rgb & 255) / 255.0f};
}

Rgb Mix(const Rgb& a, const Rgb& b, float t) { return {MixF(a.r, b.r, t), MixF(a.g, b.g, t), MixF(a.b, b.b, t)}; }

float Luma(const Rgb& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

Rgb Clamp(const Rgb& c) { return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)}; }

Rgb Screen(const Rgb& a, const Rgb& b) {
  // Unclamped light would turn the product around: two channels of 3 would give 1 - (-2)(-2) = -3.
  Rgb x = Clamp(a), y = Clamp(b);
  return {1 - (1 - x.r) * (1 - y.r), 1 - (1 - x.g) * (1 - y.g), 1 - (1 - x.b) * (1 - y.b)};
}

float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

float Smoothstep(float edge0, float edge1, float x) {
  // The edges must differ. With edge0 above edge1 the curve falls: edges 0.8 and 0.2 at x = 0.35
  // give t = 0.75 and a result of about 0.84.
  float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

float MixF(float a, float b, float t) { return a + (b - a) * t; }

Canvas::Canvas(int w, int h, Rgb fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

Rgb Canvas::Sample(float x, float y) const { return Bilinear(*this, x, y); }

void Canvas::Blend(int x, int y, const Rgb& c, float alpha) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  Rgb& p = At(x, y);
  p = Mix(p, c, alpha);
}

void Canvas::Add(int x, int y, const Rgb& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  At(x, y) += c;
}

Field::Field(int w, int h, float fill) : width(w), height(h), values(static_cast<std::size_t>(w) * h, fill) {}

float Field::Sample(float x, float y) const { return Bilinear(*this, x, y); }

namespace {

// The running sum of a box pass. Fields hold huge "far" values next to small
// ones, so their sums are kept in double: float would lose the small ones.
template <typename T>
struct BoxSum {
  using Type = T;
};
template <>
struct BoxSum<float> {
  using Type = double;
};

// One box pass along a line of n samples spaced by stride; edges repeat.
template <typename T>
void BoxLine(T* data, int n, int stride, int radius, std::vector<T>& scratch) {
  using Sum = typename BoxSum<T>::Type;
  // The line is copied first because the results overwrite data while the window still needs the
  // old samples.
  scratch.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) scratch[static_cast<std::size_t>(i)] = data[static_cast<std::ptrdiff_t>(i) * stride];
  Sum sum{};
  auto at = [&](int i) { return static_cast<Sum>(scratch[static_cast<std::size_t>(std::clamp(i, 0, n - 1))]); };
  for (int i = -radius; i <= radius; ++i) sum += at(i);
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  for (int i = 0; i < n; ++i) {
    data[static_cast<std::ptrdiff_t>(i) * stride] = static_cast<T>(sum * scale);
    sum += at(i + radius + 1);
    // Rgb has += and a product with a float but no -=, hence the factor -1.
    sum += at(i - radius) * -1.0f;
  }
}

template <typename T>
void BlurPlane(std::vector<T>& values, int width, int height, int radius, int passes) {
  if (radius <= 0) return;
  std::vector<T> scratch;
  // Rows then columns, which together average a square. Neighbours in a column lie width values
  // apart.
  for (int p = 0; p < passes; ++p) {
    for (int y = 0; y < height; ++y)
      BoxLine(values.data() + static_cast<std::ptrdiff_t>(y) * width, width, 1, radius, scratch);
    for (int x = 0; x < width; ++x) BoxLine(values.data() + x, height, width, radius, scratch);
  }
}

}  // namespace

Field Blur(const Field& field, int radius, int passes) {
  Field out = field;
  BlurPlane(out.values, out.width, out.height, radius, passes);
  return out;
}

Canvas Blur(const Canvas& canvas, int radius, int passes) {
  Canvas out = canvas;
  BlurPlane(out.pixels, out.width, out.height, radius, passes);
  return out;
}

Field Equalise(const Field& field) {
  // Indices are sorted rather than values, so each rank can be written back to its place: 5, 2, 9
  // becomes 0.5, 0, 1. A single value becomes 0.
  std::vector<std::uint32_t> order(field.values.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return field.values[a] < field.values[b]; });
  Field out(field.width, field.height);
  float scale = order.size() > 1 ? 1.0f / static_cast<float>(order.size() - 1) : 0.0f;
  for (std::size_t rank = 0; rank < order.size(); ++rank) out.values[order[rank]] = static_cast<float>(rank) * scale;
  return out;
}

void Bloom(Canvas& canvas, float threshold, int radius, float strength) {
  Canvas bright(canvas.width, canvas.height);
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
    const Rgb& c = canvas.pixels[i];
    float l = Luma(c);
    // Scaling the whole colour keeps its hue: luma 0.8 over a threshold of 0.6 keeps a quarter.
    // The lower limit on the divisor matters when a negative threshold lets black through.
    float k = l > threshold ? (l - threshold) / std::max(l, 1e-6f) : 0.0f;
    bright.pixels[i] = c * k;
  }
  bright = Blur(bright, radius);
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) canvas.pixels[i] += bright.pixels[i] * strength;
}

}  // namespace art
