// Float pictures for the generated art: an RGB canvas (channels 0 to 1, not
// clamped while painting) and a scalar field of the same layout, with the few
// operations every picture needs. Both are row-major, top row first.
#pragma once
#include <cstdint>
#include <vector>

namespace art {

struct Rgb {
  float r = 0, g = 0, b = 0;

  Rgb& operator+=(const Rgb& o) {
    r += o.r;
    g += o.g;
    b += o.b;
    return *this;
  }
};
inline Rgb operator+(Rgb a, const Rgb& b) { return a += b; }
inline Rgb operator-(const Rgb& a, const Rgb& b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(const Rgb& a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(float s, const Rgb& a) { return a * s; }
inline Rgb operator*(const Rgb& a, const Rgb& b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

// 0xRRGGBB as a colour.
Rgb Hex(std::uint32_t rgb);
Rgb Mix(const Rgb& a, const Rgb& b, float t);
float Luma(const Rgb& c);
// The colour with each channel limited to 0 to 1.
Rgb Clamp(const Rgb& c);
// 1 - (1 - a)(1 - b) per channel, for light that should not burn to white.
Rgb Screen(const Rgb& a, const Rgb& b);

float Clamp01(float x);
float Smoothstep(float edge0, float edge1, float x);
float MixF(float a, float b, float t);

struct Canvas {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;

  Canvas() = default;
  Canvas(int w, int h, Rgb fill = {});
  Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Bilinear read with the coordinates clamped to the picture.
  Rgb Sample(float x, float y) const;
  // Cover by alpha (0 to 1) and add, each ignoring points outside.
  void Blend(int x, int y, const Rgb& c, float alpha);
  void Add(int x, int y, const Rgb& c);
};

struct Field {
  int width = 0, height = 0;
  std::vector<float> values;

  Field() = default;
  Field(int w, int h, float fill = 0.0f);
  float& At(int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; }
  float At(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
  // Bilinear read with the coordinates clamped to the field.
  float Sample(float x, float y) const;
};

// Box blur of the given radius, repeated passes times (3 passes look Gaussian).
Field Blur(const Field& field, int radius, int passes = 3);
Canvas Blur(const Canvas& canvas, int radius, int passes = 3);

// Each value replaced by its rank, spread evenly over 0 to 1 (ties broken by
// position): the field keeps its shape but every level is used equally often.
Field Equalise(const Field& field);

// Light added where the canvas is brighter than threshold: bright parts blurred
// and added back, scaled by strength. The cheap bloom of every glowing thing.
void Bloom(Canvas& canvas, float threshold, int radius, float strength);

}  // namespace art
