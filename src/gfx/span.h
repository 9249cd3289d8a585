// One horizontal span of a triangle, filled by its mode's pixel rule.
#pragma once
#include <array>
#include <cstdint>

#include "gfx/fill_mode.h"
#include "gfx/image.h"

// Texture and light position at the span's first pixel, and their steps per
// pixel; all 8.8 fixed point.
struct SpanStart {
  std::int32_t u, v, c;
  std::int32_t du, dv, dc;
};

// ceil(2^32 / w) for w = 0 to SpanReciprocalWidths (entry 0 unused). For
// 0 <= n < 2^22 and w <= 1024, (n x ceil(2^32 / w)) >> 32 is floor(n / w): the
// rounding up adds less than n / 2^32 < 1 / w, too little to reach the next
// multiple of 1 / w.
constexpr std::int32_t SpanReciprocalWidths = 1024;
constexpr std::int32_t SpanReciprocalNumeratorBits = 22;
extern const std::array<std::uint64_t, SpanReciprocalWidths + 1> SpanReciprocals;

// numerator / width, truncating toward zero (width not 0): the per-pixel step
// of a span. Spans are short, so a division would cost as much as their
// pixels; for the usual sizes this multiplies by a reciprocal instead, with the
// same result.
inline std::int32_t SpanStep(std::int32_t numerator, std::int32_t width) {
  const std::uint32_t magnitude =
      numerator < 0 ? 0u - static_cast<std::uint32_t>(numerator) : static_cast<std::uint32_t>(numerator);
  if (static_cast<std::uint32_t>(width - 1) >= SpanReciprocalWidths || magnitude >> SpanReciprocalNumeratorBits)
    return numerator / width;
  const auto quotient = static_cast<std::int32_t>((magnitude * SpanReciprocals[width]) >> 32);
  return numerator < 0 ? -quotient : quotient;
}

// Fills n pixels from d rightwards by mode's rule; level is the shaded
// texture's light level. Writes pairs of pixels per
// 32-bit store (the flat colour eight bytes a store), the last pair possibly
// overlapping the one before it, and walks the texture with the carries left
// to the adder. The triangles take the same fill inline, per mode.
void FillSpan(std::uint16_t* d, std::int32_t n, const TextureSet& tex, FillMode mode, std::uint32_t level,
              const SpanStart& s);
// The same, one pixel per store with the texture walk's 8-bit carries: the
// rule as defined.
void FillSpanPlain(std::uint16_t* d, std::int32_t n, const TextureSet& tex, FillMode mode, std::uint32_t level,
                   const SpanStart& s);
