// The span fills of every mode, inline so that the triangle's row loop can
// take its mode's fill without a call or a switch per row.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "gfx/colour_tables.h"
#include "gfx/span.h"

namespace span_fill {

// The texture position as a whole texel offset plus two 8-bit fractions, so
// that a carry, not a multiplication, moves to the next texel or texture row.
struct CarryWalk {
  std::uint32_t offset;
  std::uint32_t uFraction, vFraction;
  std::uint32_t step;  // whole texels per pixel
  std::uint32_t duFraction, dvFraction;

  explicit CarryWalk(const SpanStart& s)
      : offset((static_cast<std::uint32_t>(s.v) >> 8) * 256 + (static_cast<std::uint32_t>(s.u) >> 8)),
        uFraction(static_cast<std::uint32_t>(s.u) & 255),
        vFraction(static_cast<std::uint32_t>(s.v) & 255),
        step(static_cast<std::uint32_t>((s.du >> 8) + (s.dv >> 8) * 256)),
        duFraction(static_cast<std::uint32_t>(s.du) & 255),
        dvFraction(static_cast<std::uint32_t>(s.dv) & 255) {}

  std::uint32_t Offset() const { return offset; }
  // The carries are taken without branches: their pattern is too irregular to predict.
  void Next() {
    uFraction += duFraction;
    vFraction += dvFraction;
    offset += step + (uFraction >> 8) + (vFraction >> 8 << 8);
    uFraction &= 255;
    vFraction &= 255;
  }
};

// The same walk with the fraction carries left to the adder: u and v are kept
// whole in 8.8, and the offset after i steps is floor(u / 256) + 256 x
// floor(v / 256), which is exactly what the carries add up to. u is held in 64
// bits so that no sum wraps before the shift; v only contributes its low 32
// bits with the fraction cleared, so 32 bits are enough for it. Only for a
// start u >= 0, where the carry walk's unsigned first shift is a floor too.
struct AdderWalk {
  std::int64_t u;
  std::uint32_t v;
  std::int64_t du;
  std::uint32_t dv;

  explicit AdderWalk(const SpanStart& s)
      : u(s.u), v(static_cast<std::uint32_t>(s.v)), du(s.du), dv(static_cast<std::uint32_t>(s.dv)) {}

  std::uint32_t Offset() const { return static_cast<std::uint32_t>(u >> 8) + (v & ~255u); }
  void Next() {
    u += du;
    v += dv;
  }
  // k steps at once; the sums are exact, so this is where k calls of Next end.
  void Skip(std::int32_t k) {
    u += du * k;
    v += dv * static_cast<std::uint32_t>(k);
  }
};

// One pixel per store, in order.
template <class Pixel>
inline void StoreEach(std::uint16_t* d, std::int32_t n, Pixel&& next) {
  for (; n > 0; --n) *d++ = next();
}

// The pixel of the textured modes at a texture offset, with c the light in 8.8.
template <FillMode Mode>
struct TexelRule {
  const std::uint16_t* texels;
  const std::uint8_t* indices;
  const std::uint16_t* shade;  // the shaded texture: the row of its level

  std::uint16_t operator()(std::uint32_t offset, std::uint32_t c) const {
    if constexpr (Mode == FillMode::Texture) return texels[offset];
    if constexpr (Mode == FillMode::ShadedTexture) return shade[indices[offset]];
    // c >> 8 is the shade row; the palette index goes into c's low byte.
    return shade[(c & 0xFF00) | indices[offset]];
  }
};

// Two pixels per 32-bit store. The span's length decides nothing but the loop's
// end: an odd last pixel goes out as one more pair with the pixel before it,
// which is stored again unchanged (for an even span the last pair is stored
// twice), so no branch depends on where the span starts or whether its length
// is odd; those would be mispredicted on every other span. The rule comes by
// value, so that its tables stay in registers across the stores.
template <FillMode Mode>
inline void StorePairs(std::uint16_t* d, std::int32_t n, const SpanStart& s, const TexelRule<Mode> texel) {
  AdderWalk w(s);
  std::uint32_t c = static_cast<std::uint32_t>(s.c);
  const std::uint32_t dc = static_cast<std::uint32_t>(s.dc);
  if (n < 2) {
    if (n == 1) *d = texel(w.Offset(), c);
    return;
  }
  std::uint32_t pair = 0;
  for (std::int32_t i = 0; i + 2 <= n; i += 2) {
    std::uint32_t low = texel(w.Offset(), c);
    w.Next(), c += dc;
    pair = low | static_cast<std::uint32_t>(texel(w.Offset(), c)) << 16;
    w.Next(), c += dc;
    std::memcpy(d + i, &pair, 4);
  }
  AdderWalk last(s);
  last.Skip(n - 1);
  const std::uint32_t lastLight = static_cast<std::uint32_t>(s.c) + dc * static_cast<std::uint32_t>(n - 1);
  const std::uint32_t before = (n & 1) ? pair >> 16 : pair & 0xFFFF;
  pair = before | static_cast<std::uint32_t>(texel(last.Offset(), lastLight)) << 16;
  std::memcpy(d + n - 2, &pair, 4);
}

// n pixels of one colour. Spans are short and of every length, so a loop
// counted in pixels would end at a mispredicted branch on nearly every span;
// instead two stores that may overlap cover a whole class of lengths (2 to 3,
// 4 to 7, 8 to 16), and only longer spans loop, sixteen bytes a step.
inline void FillFlat(std::uint16_t* d, std::int32_t n, std::uint16_t colour) {
  const std::uint64_t four = colour * 0x0001000100010001u;
  if (n >= 8) {
    for (std::int32_t i = 0; i < n - 8; i += 8) {
      std::memcpy(d + i, &four, 8);
      std::memcpy(d + i + 4, &four, 8);
    }
    std::memcpy(d + n - 8, &four, 8);
    std::memcpy(d + n - 4, &four, 8);
  } else if (n >= 4) {
    std::memcpy(d, &four, 8);
    std::memcpy(d + n - 4, &four, 8);
  } else if (n >= 2) {
    std::memcpy(d, &four, 4);
    std::memcpy(d + n - 2, &four, 4);
  } else if (n == 1) {
    *d = colour;
  }
}

// Fills n pixels from d rightwards by Mode's rule; level is the shaded texture's light level.
template <FillMode Mode, bool Pairs>
inline void FillSpanAs(std::uint16_t* d, std::int32_t n, const TextureSet& tex, std::uint32_t level,
                       const SpanStart& s) {
  if constexpr (Pairs && Mode != FillMode::Flat) {
    // The adder walk's offsets equal the carry walk's only from a start u >= 0.
    if (s.u < 0) {
      FillSpanAs<Mode, false>(d, n, tex, level, s);
      return;
    }
  }
  if constexpr (Mode == FillMode::Texture || Mode == FillMode::ShadedTexture || Mode == FillMode::LitTexture) {
    const TexelRule<Mode> texel{tex.texels, tex.indices,
                                Mode == FillMode::ShadedTexture ? tex.shade + level * 256 : tex.shade};
    if constexpr (Pairs) {
      StorePairs(d, n, s, texel);
    } else {
      CarryWalk w(s);
      std::uint32_t c = static_cast<std::uint32_t>(s.c);
      const std::uint32_t dc = static_cast<std::uint32_t>(s.dc);
      StoreEach(d, n, [&] {
        std::uint16_t p = texel(w.Offset(), c);
        w.Next(), c += dc;
        return p;
      });
    }
  } else if constexpr (Mode == FillMode::Additive || Mode == FillMode::Billboard) {
    // Reads the destination, so always pixel by pixel.
    std::conditional_t<Pairs, AdderWalk, CarryWalk> w(s);
    const std::uint16_t* const texels = tex.texels;
    for (std::int32_t i = 0; i < n; ++i) {
      d[i] = SaturatingAdd(texels[w.Offset()], d[i]);
      w.Next();
    }
  } else if constexpr (Mode == FillMode::Flat) {
    if constexpr (Pairs)
      FillFlat(d, n, tex.ramp[0]);
    else
      StoreEach(d, n, [&] { return tex.ramp[0]; });
  }
}

}  // namespace span_fill
