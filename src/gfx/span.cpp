#include "gfx/span.h"

#include <algorithm>
#include <cstring>

#include "gfx/colour_tables.h"

namespace {

// The texture position as a whole texel offset plus two 8-bit fractions, so
// that a carry, not a multiplication, moves to the next texel or texture row.
struct TextureWalk {
  std::uint32_t offset;
  std::uint32_t uFraction, vFraction;
  std::uint32_t step;  // whole texels per pixel
  std::uint32_t duFraction, dvFraction;

  explicit TextureWalk(const SpanStart& s)
      : offset((static_cast<std::uint32_t>(s.v) >> 8) * 256 + (static_cast<std::uint32_t>(s.u) >> 8)),
        uFraction(static_cast<std::uint32_t>(s.u) & 255),
        vFraction(static_cast<std::uint32_t>(s.v) & 255),
        step(static_cast<std::uint32_t>((s.du >> 8) + (s.dv >> 8) * 256)),
        duFraction(static_cast<std::uint32_t>(s.du) & 255),
        dvFraction(static_cast<std::uint32_t>(s.dv) & 255) {}

  // The carries are taken without branches: their pattern is too irregular to predict.
  void Next() {
    uFraction += duFraction;
    vFraction += dvFraction;
    offset += step + (uFraction >> 8) + (vFraction >> 8 << 8);
    uFraction &= 255;
    vFraction &= 255;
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
  TextureWalk w(s);
  switch (mode) {
    case 5:
      Store<Pairs>(d, n, [&] {
        std::uint16_t p = tex.texels[w.offset];
        w.Next();
        return p;
      });
      break;
    case 6: {
      const std::uint16_t* row = tex.shade + level * 256;
      Store<Pairs>(d, n, [&] {
        std::uint16_t p = row[tex.indices[w.offset]];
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
        std::uint16_t p = tex.shade[(c & 0xFF00) | tex.indices[w.offset]];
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
        d[i] = SaturatingAdd(tex.texels[w.offset], d[i]);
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

}  // namespace

void FillSpan(std::uint16_t* d, std::int32_t n, const TextureSet& tex, std::int32_t mode, std::uint32_t level,
              const SpanStart& s) {
  Fill<true>(d, n, tex, mode, level, s);
}

void FillSpanPlain(std::uint16_t* d, std::int32_t n, const TextureSet& tex, std::int32_t mode, std::uint32_t level,
                   const SpanStart& s) {
  Fill<false>(d, n, tex, mode, level, s);
}
