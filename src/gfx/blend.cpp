#include "gfx/blend.h"

#include "platform/cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

#if defined(__SSE2__)
__m128i LaneChannels(__m128i ca, __m128i cb, __m128i amount, __m128i bias, __m128i lowered) {
  __m128i product = _mm_mullo_epi16(_mm_add_epi16(_mm_sub_epi16(cb, ca), bias), amount);
  return _mm_sub_epi16(_mm_add_epi16(ca, _mm_srli_epi16(product, 8)), lowered);
}

__m128i LanePixels(__m128i pa, __m128i pb, __m128i amount, __m128i bias, __m128i lowered) {
  const __m128i greenMask = _mm_set1_epi16(0x07E0);
  const __m128i blueMask = _mm_set1_epi16(0x001F);
  __m128i red = LaneChannels(_mm_srli_epi16(pa, 11), _mm_srli_epi16(pb, 11), amount, bias, lowered);
  __m128i green = LaneChannels(_mm_srli_epi16(_mm_and_si128(pa, greenMask), 5),
                               _mm_srli_epi16(_mm_and_si128(pb, greenMask), 5), amount, bias, lowered);
  __m128i blue = LaneChannels(_mm_and_si128(pa, blueMask), _mm_and_si128(pb, blueMask), amount, bias, lowered);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 11), _mm_slli_epi16(green, 5)), blue);
}
#endif

}  // namespace

void BlendFramesLanes(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t count) {
  std::uint32_t pixels = count / 8 * 4;
  std::uint32_t k = 0;
#if defined(__SSE2__)
  const __m128i amountLanes = _mm_set1_epi16(static_cast<short>(amount));
  const __m128i bias = _mm_set1_epi16(64);
  const __m128i lowered = _mm_set1_epi16(static_cast<short>(amount >> 2));
  // Both sources are read before the group is written, so dst may be a or b.
  for (; k + 8 <= pixels; k += 8) {
    __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
    __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), LanePixels(pa, pb, amountLanes, bias, lowered));
  }
  if (k < pixels) {
    __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + k));
    __m128i pb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + k));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k), LanePixels(pa, pb, amountLanes, bias, lowered));
    k += 4;
  }
#endif
  for (; k < pixels; ++k) dst[k] = LanePixel(a[k], b[k], static_cast<std::uint32_t>(amount));
}

void BlendFramesPlain(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t count) {
  for (std::uint32_t k = 0; k < count / 2; ++k) {
    std::int32_t pa = a[k], pb = b[k];
    std::int32_t red = PlainChannel(pa >> 11, pb >> 11, amount);
    std::int32_t green = PlainChannel((pa >> 5) & 63, (pb >> 5) & 63, amount);
    std::int32_t blue = PlainChannel(pa & 31, pb & 31, amount);
    dst[k] = static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
  }
}

void BlendFrames(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                 std::uint32_t count) {
  if (amount <= 0) {
    if (a != dst) FastCopy(a, dst, count);
    return;
  }
  if (amount >= 255) {
    if (b != dst) FastCopy(b, dst, count);
    return;
  }
  if (MmxPresent)
    BlendFramesLanes(dst, a, b, amount, count);
  else
    BlendFramesPlain(dst, a, b, amount, count);
}
