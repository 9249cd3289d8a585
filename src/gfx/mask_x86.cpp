// The masks' kernels for 512-bit registers.
#include "gfx/mask_x86.h"

#include "platform/lanes.h"

#if defined(VYR_X86)
#include <immintrin.h>

VYR_LANES512_QUIET_BEGIN

// Each sum is at most 255 x 16, so its quotient in single precision is never
// rounded up to the next whole number: the floor is exact. The ramp is
// RampTable's rule itself, as InitColourTables builds it.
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
    const __m512i bright = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(_mm512_srli_epi32(above, 2), 11),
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
