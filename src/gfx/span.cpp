#include "gfx/span.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "gfx/colour_tables.h"

namespace {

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
};

template <bool Pairs, class Pixel>
inline void Store(std::uint16_t* d, std::int32_t n, Pixel&& next) {
  if constexpr (Pairs) {
    if (n > 0 && (reinterpret_cast<std::uintptr_t>(d) & 2)) {
      *d++ = next();
      --n;
    }
    for (; n >= 2; n -= 2, d += 2) {
      std::uint32_t low = next();
      std::uint32_t pair = low | static_cast<std::uint32_t>(next()) << 16;
      std::memcpy(d, &pair, 4);
    }
  }
  for (; n > 0; --n) *d++ = next();
}

template <bool Pairs>
void Fill(std::uint16_t* d, std::int32_t n, const TextureSet& tex, std::int32_t mode, std::uint32_t level,
          const SpanStart& s) {
  std::conditional_t<Pairs, AdderWalk, CarryWalk> w(s);
  // Locals, so that the stores into the span need not reload them.
  const std::uint16_t* const texels = tex.texels;
  const std::uint8_t* const indices = tex.indices;
  const std::uint16_t* const shade = tex.shade;
  switch (mode) {
    case 5:
      Store<Pairs>(d, n, [&] {
        std::uint16_t p = texels[w.Offset()];
        w.Next();
        return p;
      });
      break;
    case 6: {
      const std::uint16_t* row = shade + level * 256;
      Store<Pairs>(d, n, [&] {
        std::uint16_t p = row[indices[w.Offset()]];
        w.Next();
        return p;
      });
      break;
    }
    case 7: {
      // c >> 8 is the shade row; the palette index goes into c's low byte.
      std::uint32_t c = static_cast<std::uint32_t>(s.c);
      std::uint32_t dc = static_cast<std::uint32_t>(s.dc);
      Store<Pairs>(d, n, [&] {
        std::uint16_t p = shade[(c & 0xFF00) | indices[w.Offset()]];
        w.Next();
        c += dc;
        return p;
      });
      break;
    }
    case 101:
    case 666:
      // Reads the destination, so always pixel by pixel.
      for (std::int32_t i = 0; i < n; ++i) {
        d[i] = SaturatingAdd(texels[w.Offset()], d[i]);
        w.Next();
      }
      break;
    case FlatFillMode:
      if constexpr (Pairs)
        std::fill_n(d, n, tex.ramp[0]);
      else
        Store<false>(d, n, [&] { return tex.ramp[0]; });
      break;
    default:
      break;
  }
}

// ceil(2^32 / w). For 0 <= n < 2^22 and w <= 1024, (n x ceil(2^32 / w)) >> 32
// is floor(n / w): the rounding up adds less than n / 2^32 < 1 / w, too little
// to reach the next multiple of 1 / w.
constexpr std::int32_t ReciprocalWidths = 1024;
constexpr std::int32_t ReciprocalNumeratorBits = 22;
constexpr std::array<std::uint64_t, ReciprocalWidths + 1> MakeReciprocals() {
  std::array<std::uint64_t, ReciprocalWidths + 1> r{};
  for (std::uint64_t w = 1; w <= ReciprocalWidths; ++w) r[w] = ((std::uint64_t{1} << 32) + w - 1) / w;
  return r;
}
constexpr std::array<std::uint64_t, ReciprocalWidths + 1> Reciprocals = MakeReciprocals();

}  // namespace

std::int32_t SpanStep(std::int32_t numerator, std::int32_t width) {
  const std::uint32_t magnitude =
      numerator < 0 ? 0u - static_cast<std::uint32_t>(numerator) : static_cast<std::uint32_t>(numerator);
  if (static_cast<std::uint32_t>(width - 1) >= ReciprocalWidths || magnitude >> ReciprocalNumeratorBits)
    return numerator / width;
  const auto quotient = static_cast<std::int32_t>((magnitude * Reciprocals[width]) >> 32);
  return numerator < 0 ? -quotient : quotient;
}

void FillSpan(std::uint16_t* d, std::int32_t n, const TextureSet& tex, std::int32_t mode, std::uint32_t level,
              const SpanStart& s) {
  // The adder walk's offsets equal the carry walk's only from a start u >= 0.
  if (s.u < 0)
    Fill<false>(d, n, tex, mode, level, s);
  else
    Fill<true>(d, n, tex, mode, level, s);
}

void FillSpanPlain(std::uint16_t* d, std::int32_t n, const TextureSet& tex, std::int32_t mode, std::uint32_t level,
                   const SpanStart& s) {
  Fill<false>(d, n, tex, mode, level, s);
}
