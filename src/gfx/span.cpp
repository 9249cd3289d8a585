/*
 * Turns the run-time fill mode into one of the compiled span fills, in paired or one-pixel form,
 * and builds the reciprocal table that SpanStep multiplies by.
 */
#include "gfx/span.h"

#include <array>

#include "gfx/span_fill.h"

namespace {

template <bool Pairs>
void Fill(std::uint16_t* d, std::int32_t n, const TextureSet& tex, FillMode mode, std::uint32_t level,
          const SpanStart& s) {
  using span_fill::FillSpanAs;
  // Billboard shares the additive fill; a mode not listed draws nothing.
  switch (mode) {
    case FillMode::Texture: return FillSpanAs<FillMode::Texture, Pairs>(d, n, tex, level, s);
    case FillMode::ShadedTexture: return FillSpanAs<FillMode::ShadedTexture, Pairs>(d, n, tex, level, s);
    case FillMode::LitTexture: return FillSpanAs<FillMode::LitTexture, Pairs>(d, n, tex, level, s);
    case FillMode::Additive:
    case FillMode::Billboard: return FillSpanAs<FillMode::Additive, Pairs>(d, n, tex, level, s);
    case FillMode::Flat: return FillSpanAs<FillMode::Flat, Pairs>(d, n, tex, level, s);
    default: return;
  }
}

constexpr std::array<std::uint64_t, SpanReciprocalWidths + 1> MakeReciprocals() {
  std::array<std::uint64_t, SpanReciprocalWidths + 1> r{};
  // Rounded up, because rounding down would lose exact quotients: for w = 3 the entry is
  // 1431655766, and 9 times it shifted right by 32 gives 3, where 1431655765 would give 2. Entry 1
  // is 2^32, which is why the entries have 64 bits.
  for (std::uint64_t w = 1; w <= SpanReciprocalWidths; ++w) r[w] = ((std::uint64_t{1} << 32) + w - 1) / w;
  return r;
}

}  // namespace

// Built by the compiler, so ready before any triangle is drawn.
constexpr std::array<std::uint64_t, SpanReciprocalWidths + 1> SpanReciprocals = MakeReciprocals();

void FillSpan(std::uint16_t* d, std::int32_t n, const TextureSet& tex, FillMode mode, std::uint32_t level,
              const SpanStart& s) {
  Fill<true>(d, n, tex, mode, level, s);
}

void FillSpanPlain(std::uint16_t* d, std::int32_t n, const TextureSet& tex, FillMode mode, std::uint32_t level,
                   const SpanStart& s) {
  Fill<false>(d, n, tex, mode, level, s);
}
