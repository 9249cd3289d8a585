// Integer division of sixteen 32-bit lanes in 512-bit registers, for the
// triangles' row set-up and the meshes' projection: exact, through double
// division. The double quotient of two 32-bit integers is within 2^-22 of the
// true one and never crosses a whole number on the way, so truncating it gives
// the integer quotient, rounded toward zero as the division operator does.
#pragma once

#include "platform/lanes.h"

#if defined(VYR_X86)
#include <immintrin.h>

VYR_LANES512_QUIET_BEGIN

VYR_LANES512_TARGET inline __m256i QuotientLanes8(__m256i a, __m256i b) {
  return _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(a), _mm512_cvtepi32_pd(b)));
}

// a / b per lane, for b neither 0 nor -1 (a lane that breaks this gets some
// value and no fault; the caller must not use it).
VYR_LANES512_TARGET inline __m512i QuotientLanes(__m512i a, __m512i b) {
  const __m256i low = QuotientLanes8(_mm512_castsi512_si256(a), _mm512_castsi512_si256(b));
  const __m256i high = QuotientLanes8(_mm512_extracti64x4_epi64(a, 1), _mm512_extracti64x4_epi64(b, 1));
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

VYR_LANES512_QUIET_END
#endif
