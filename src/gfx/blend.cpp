#include "gfx/blend.h"

#include <cstring>

#include "platform/cpu.h"
#include "platform/lanes.h"

#if defined(VYR_X86)
#include <emmintrin.h>
#endif
#if defined(VYR_X86)
#include <immintrin.h>
#endif

namespace {

// One lane: the bias keeps every intermediate an unsigned 16-bit value and is
// taken off after the shift, so the result can be one above the plain rule.
std::uint32_t LaneChannel(std::uint32_t ca, std::uint32_t cb, std::uint32_t amount) {
  std::uint32_t product = ((cb - ca + 64) * amount) & 0xFFFF;
  return (ca + (product >> 8) - (amount >> 2)) & 0xFFFF;
}

std::uint16_t LanePixel(std::uint32_t pa, std::uint32_t pb, std::uint32_t amount) {
  std::uint32_t red = LaneChannel(pa >> 11, pb >> 11, amount);
  std::uint32_t green = LaneChannel((pa & 0x07E0) >> 5, (pb & 0x07E0) >> 5, amount);
  std::uint32_t blue = LaneChannel(pa & 0x1F, pb & 0x1F, amount);
  return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
}

std::int32_t PlainChannel(std::int32_t ca, std::int32_t cb, std::int32_t amount) {
  return ca + (((cb - ca) * amount) >> 8);
}

// The wide lanes take the rule in a rearranged but equal form. The product
// (cb - ca + 64) x amount never exceeds 32 258, so its top byte is the high
// half of (cb - ca + 64) x (amount << 8): one multiply-high, no shift. Green is
// left in place: (cb - ca + 64) << 5 times amount << 3 has the same high half.
// Every channel result lies within its range, so the pixel is the sum
// a + (red product << 11) + (green product << 5) + blue product
// - (amount >> 2) x (2048 + 32 + 1), taken modulo 65 536, with no carry
// between channels to undo.
// Only the wide lanes use these: elsewhere (arm64) the lane rule is drawn a
// pixel at a time by LanePixel.
#if defined(__SSE2__) || defined(VYR_LANES256)
struct LaneConstants {
  std::int16_t amountHigh, amountGreen, lowered;
};

LaneConstants MakeLaneConstants(std::int32_t amount) {
  return {static_cast<std::int16_t>(amount << 8), static_cast<std::int16_t>(amount << 3),
          static_cast<std::int16_t>((amount >> 2) * 0x0821)};
}
#endif

#if defined(VYR_X86)
__m128i LanePixels(__m128i pa, __m128i pb, __m128i amountHigh, __m128i amountGreen, __m128i lowered) {
  const __m128i greenMask = _mm_set1_epi16(0x07E0), blueMask = _mm_set1_epi16(0x001F);
  const __m128i bias = _mm_set1_epi16(64), greenBias = _mm_set1_epi16(64 << 5);
  __m128i red = _mm_add_epi16(_mm_sub_epi16(_mm_srli_epi16(pb, 11), _mm_srli_epi16(pa, 11)), bias);
  __m128i green = _mm_add_epi16(_mm_sub_epi16(_mm_and_si128(pb, greenMask), _mm_and_si128(pa, greenMask)), greenBias);
  __m128i blue = _mm_add_epi16(_mm_sub_epi16(_mm_and_si128(pb, blueMask), _mm_and_si128(pa, blueMask)), bias);
  red = _mm_slli_epi16(_mm_mulhi_epu16(red, amountHigh), 11);
  green = _mm_slli_epi16(_mm_mulhi_epu16(green, amountGreen), 5);
  blue = _mm_mulhi_epu16(blue, amountHigh);
  return _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(pa, red), _mm_add_epi16(green, blue)), lowered);
}
#endif

#if defined(VYR_X86)
VYR_LANES256_TARGET __m256i LanePixels256(__m256i pa, __m256i pb, __m256i amountHigh, __m256i amountGreen,
                                          __m256i lowered) {
  const __m256i greenMask = _mm256_set1_epi16(0x07E0), blueMask = _mm256_set1_epi16(0x001F);
  const __m256i bias = _mm256_set1_epi16(64), greenBias = _mm256_set1_epi16(64 << 5);
  __m256i red = _mm256_add_epi16(_mm256_sub_epi16(_mm256_srli_epi16(pb, 11), _mm256_srli_epi16(pa, 11)), bias);
  __m256i green =
      _mm256_add_epi16(_mm256_sub_epi16(_mm256_and_si256(pb, greenMask), _mm256_and_si256(pa, greenMask)), greenBias);
  __m256i blue =
      _mm256_add_epi16(_mm256_sub_epi16(_mm256_and_si256(pb, blueMask), _mm256_and_si256(pa, blueMask)), bias);
  red = _mm256_slli_epi16(_mm256_mulhi_epu16(red, amountHigh), 11);
  green = _mm256_slli_epi16(_mm256_mulhi_epu16(green, amountGreen), 5);
  blue = _mm256_mulhi_epu16(blue, amountHigh);
  return _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(pa, red), _mm256_add_epi16(green, blue)), lowered);
}

// Sixteen pixels a step; returns how many pixels it blended. White: b is
// taken as all FFFFh and not read.
template <bool White>
VYR_LANES256_TARGET std::uint32_t BlendLanes256(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b,
                                                std::int32_t amount, std::uint32_t pixels) {
  const LaneConstants k = MakeLaneConstants(amount);
  const __m256i amountHigh = _mm256_set1_epi16(k.amountHigh), amountGreen = _mm256_set1_epi16(k.amountGreen);
  const __m256i lowered = _mm256_set1_epi16(k.lowered);
  std::uint32_t i = 0;
  // Both sources are read before the group is written, so dst may be a or b.
  for (; i + 16 <= pixels; i += 16) {
    __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    __m256i pb = White ? _mm256_set1_epi16(-1) : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), LanePixels256(pa, pb, amountHigh, amountGreen, lowered));
  }
  return i;
}
#endif

template <bool White>
void Lanes128(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
              std::uint32_t bytes) {
  std::uint32_t pixels = bytes / 8 * 4;
  std::uint32_t k = 0;
#if defined(VYR_X86)
  if (Cpu.lanes128) {
    const LaneConstants c = MakeLaneConstants(amount);
    const __m128i amountHigh = _mm_set1_epi16(c.amountHigh), amountGreen = _mm_set1_epi16(c.amountGreen);
    const __m128i lowered = _mm_set1_epi16(c.lowered);
    for (; k + 8 <= pixels; k += 8) {
      __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
      __m128i pb = White ? _mm_set1_epi16(-1) : _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), LanePixels(pa, pb, amountHigh, amountGreen, lowered));
    }
    if (k < pixels) {
      __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + k));
      __m128i pb = White ? _mm_set1_epi16(-1) : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + k));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k), LanePixels(pa, pb, amountHigh, amountGreen, lowered));
      k += 4;
    }
  }
#endif
  for (; k < pixels; ++k) dst[k] = LanePixel(a[k], White ? 0xFFFF : b[k], static_cast<std::uint32_t>(amount));
}

template <bool White>
void LanesAnyWidth(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                   std::uint32_t bytes) {
  std::uint32_t done = 0;
#if defined(VYR_X86)
  if (Cpu.lanes256) done = BlendLanes256<White>(dst, a, b, amount, bytes / 8 * 4);
#endif
  Lanes128<White>(dst + done, a + done, White ? b : b + done, amount, bytes - done * 2);
}

template <bool White>
void PlainPixels(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                 std::uint32_t bytes) {
  for (std::uint32_t k = 0; k < bytes / 2; ++k) {
    std::int32_t pa = a[k], pb = White ? 0xFFFF : b[k];
    std::int32_t red = PlainChannel(pa >> 11, pb >> 11, amount);
    std::int32_t green = PlainChannel((pa >> 5) & 63, (pb >> 5) & 63, amount);
    std::int32_t blue = PlainChannel(pa & 31, pb & 31, amount);
    dst[k] = static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
  }
}

}  // namespace

void BlendFramesLanes(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t bytes) {
  LanesAnyWidth<false>(dst, a, b, amount, bytes);
}

void BlendFramesPlain(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t bytes) {
  PlainPixels<false>(dst, a, b, amount, bytes);
}

namespace {

// Amounts at or past the ends are copies; White: b is all FFFFh and not read.
template <bool White>
void Blend(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
           std::uint32_t bytes) {
  if (amount <= 0) {
    if (a != dst) FastCopy(a, dst, bytes);
  } else if (amount >= 255) {
    if constexpr (White)
      std::memset(dst, 0xFF, bytes);
    else if (b != dst)
      FastCopy(b, dst, bytes);
  } else if (Cpu.mmx) {
    LanesAnyWidth<White>(dst, a, b, amount, bytes);
  } else {
    PlainPixels<White>(dst, a, b, amount, bytes);
  }
}

}  // namespace

void BlendFrames(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                 std::uint32_t bytes) {
  Blend<false>(dst, a, b, amount, bytes);
}

void BlendTowardsWhite(std::uint16_t* dst, const std::uint16_t* a, std::int32_t amount, std::uint32_t bytes) {
  Blend<true>(dst, a, nullptr, amount, bytes);
}
