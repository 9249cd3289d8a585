#include "gfx/mask.h"

#include "gfx/colour_tables.h"

#include "platform/lanes.h"

#if defined(VYR_X86)
#include <emmintrin.h>
#endif
#if defined(VYR_X86)
#include <immintrin.h>
#endif

namespace {

std::uint8_t Limit(std::int32_t threshold) {
  std::uint32_t t = static_cast<std::uint32_t>(threshold);
  return static_cast<std::uint8_t>(t > 255 ? 255 : t);
}

#if defined(VYR_X86)
// Thirty-two pixels a step; returns how many it handled.
VYR_LANES256_TARGET std::uint32_t MaskFill256(std::uint16_t* dst, const Mask8 mask, std::uint16_t colour,
                                              std::uint8_t t, std::uint32_t pixels) {
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(t));
  const __m256i fill = _mm256_set1_epi16(static_cast<short>(colour));
  std::uint32_t k = 0;
  for (; k + 32 <= pixels; k += 32) {
    __m256i levels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + k));
    // level <= t exactly where min(level, t) = level, unsigned.
    __m256i at = _mm256_cmpeq_epi8(_mm256_min_epu8(levels, limit), levels);
    __m256i select[2] = {_mm256_cvtepi8_epi16(_mm256_castsi256_si128(at)),
                         _mm256_cvtepi8_epi16(_mm256_extracti128_si256(at, 1))};
    for (int half = 0; half < 2; ++half) {
      auto* out = reinterpret_cast<__m256i*>(dst + k + 16 * half);
      _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), fill, select[half]));
    }
  }
  return k;
}
#endif

#if defined(VYR_X86)
VYR_LANES512_QUIET_BEGIN
// Sixteen pixels a step for windows of up to 16 bytes; returns how many it
// handled. Each sum is at most 255 x 16, so its quotient in single precision
// is never rounded up to the next whole number: the floor is exact. The ramp
// is RampTable's rule itself, as InitColourTables builds it.
VYR_LANES512_TARGET std::uint32_t RampBoxFilter512(std::uint16_t* dst, const std::uint8_t* src, std::uint32_t window,
                                                   std::uint32_t pixels) {
  const __m512 divisor = _mm512_set1_ps(static_cast<float>(window));
  const __m512i half = _mm512_set1_epi32(128);
  std::uint32_t k = 0;
  for (; k + 16 <= pixels; k += 16) {
    __m512i sum = _mm512_setzero_si512();
    for (std::uint32_t t = 0; t < window; ++t)
      sum = _mm512_add_epi32(sum, _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + t))));
    const __m512i level = _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(sum), divisor));
    // Below 128 a blue of level / 4; above, k = level - 128 gives (k / 4, k / 2, 31).
    const __m512i above = _mm512_sub_epi32(level, half);
    const __m512i bright =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(_mm512_srli_epi32(above, 2), 11),
                                        _mm512_slli_epi32(_mm512_srli_epi32(above, 1), 5)),
                        _mm512_set1_epi32(31));
    const __m512i colour =
        _mm512_mask_blend_epi32(_mm512_cmplt_epi32_mask(level, half), bright, _mm512_srli_epi32(level, 2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), _mm512_cvtepi32_epi16(colour));
  }
  return k;
}
VYR_LANES512_QUIET_END
#endif

}  // namespace

void MaskFillPlain(std::uint16_t* dst, const Mask8 mask, std::uint16_t colour, std::int32_t threshold,
                   std::uint32_t bytes) {
  const std::uint8_t t = Limit(threshold);
  for (std::uint32_t k = 0; k < bytes / 2; ++k)
    if (mask[k] <= t) dst[k] = colour;
}

void MaskFill(std::uint16_t* dst, const Mask8 mask, std::uint16_t colour, std::int32_t threshold,
              std::uint32_t bytes) {
  std::uint32_t pixels = bytes / 2;
  std::uint32_t k = 0;
#if defined(VYR_X86)
  if (Cpu.lanes256) k = MaskFill256(dst, mask, colour, Limit(threshold), pixels);
#endif
#if defined(VYR_X86)
  const __m128i limit = _mm_set1_epi8(static_cast<char>(Limit(threshold)));
  const __m128i fill = _mm_set1_epi16(static_cast<short>(colour));
  for (; Cpu.lanes128 && k + 16 <= pixels; k += 16) {
    __m128i levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + k));
    // level <= t exactly where min(level, t) = level, unsigned.
    __m128i at = _mm_cmpeq_epi8(_mm_min_epu8(levels, limit), levels);
    __m128i select[2] = {_mm_unpacklo_epi8(at, at), _mm_unpackhi_epi8(at, at)};
    for (int half = 0; half < 2; ++half) {
      auto* out = reinterpret_cast<__m128i*>(dst + k + 8 * half);
      __m128i old = _mm_loadu_si128(out);
      _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(select[half], fill), _mm_andnot_si128(select[half], old)));
    }
  }
#endif
  MaskFillPlain(dst + k, mask + k, colour, threshold, (pixels - k) * 2);
}

void RampBoxFilter(std::uint16_t* dst, const std::uint8_t* src, std::int32_t n, std::uint32_t pixels) {
#if defined(VYR_X86)
  if (Cpu.lanes512 && n > 0 && n <= 16 && pixels > 0) {
    const std::uint32_t done = RampBoxFilter512(dst, src, static_cast<std::uint32_t>(n), pixels);
    if (done < pixels) RampBoxFilterPlain(dst + done, src + done, n, pixels - done);
    return;
  }
#endif
  RampBoxFilterPlain(dst, src, n, pixels);
}

void RampBoxFilterPlain(std::uint16_t* dst, const std::uint8_t* src, std::int32_t n, std::uint32_t pixels) {
  if (n <= 0 || pixels == 0) return;
  const std::uint32_t window = static_cast<std::uint32_t>(n);
  // For the short windows the scenes use, over more pixels than there are
  // sums (not the few the wide form leaves over), the colour of every possible
  // sum is made once, so no pixel waits for a division.
  constexpr std::uint32_t TableWindows = 16;
  const bool tabled = window <= TableWindows && pixels > 255 * window;
  std::uint16_t colourOfSum[255 * TableWindows + 1];
  if (tabled)
    for (std::uint32_t sum = 0; sum <= 255 * window; ++sum) colourOfSum[sum] = RampTable[sum / window];
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < window; ++i) sum += src[i];
  // The window slides: add the byte entering it, drop the one leaving it.
  for (std::uint32_t k = 0;; ++k) {
    dst[k] = tabled ? colourOfSum[sum] : RampTable[sum / window];
    if (k + 1 == pixels) break;
    sum += src[k + window];
    sum -= src[k];
  }
}
