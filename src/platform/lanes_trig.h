// Sine and cosine of eight doubles at once, for grids that round the results
// to whole pixels: the values are within TrigLanesError of the C library's, so
// a caller that finds a value that near a rounding boundary asks the library
// instead, and every rounded result is the library's own.
#pragma once
#include <cmath>
#include <cstdint>

#include "platform/lanes.h"

#if defined(VYR_X86)
#include <immintrin.h>

// A bound on |lanes - library| for arguments of magnitude up to TrigLanesLimit;
// the real difference is a few units in the last place, far below it.
constexpr double TrigLanesError = 1e-12;
constexpr double TrigLanesLimit = 1e5;

// Lanes whose argument is beyond TrigLanesLimit (or not a number) are flagged
// in the returned mask and must be left to the library.
VYR_LANES512_TARGET inline __mmask8 SinCosLanes(__m512d x, __m512d& sine, __m512d& cosine) {
  // x = k pi/2 + r, |r| <= pi/4; pi/2 in two parts, the first with 33 bits, so
  // that k x its first part is exact for every k this range gives.
  const __m512d k =
      _mm512_mask_roundscale_pd(_mm512_setzero_pd(), 0xFF, _mm512_mul_pd(x, _mm512_set1_pd(6.36619772367581382433e-01)),
                                _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m512d r = _mm512_sub_pd(_mm512_sub_pd(x, _mm512_mul_pd(k, _mm512_set1_pd(1.57079632673412561417e+00))),
                                  _mm512_mul_pd(k, _mm512_set1_pd(6.07710050650619224932e-11)));
  const __m512d z = _mm512_mul_pd(r, r);
  // The kernels of the classic freely distributed maths library.
  __m512d s = _mm512_set1_pd(1.58969099521155010221e-10);
  s = _mm512_add_pd(_mm512_mul_pd(s, z), _mm512_set1_pd(-2.50507602534068634195e-08));
  s = _mm512_add_pd(_mm512_mul_pd(s, z), _mm512_set1_pd(2.75573137070700676789e-06));
  s = _mm512_add_pd(_mm512_mul_pd(s, z), _mm512_set1_pd(-1.98412698298579493134e-04));
  s = _mm512_add_pd(_mm512_mul_pd(s, z), _mm512_set1_pd(8.33333333332248946124e-03));
  s = _mm512_add_pd(_mm512_mul_pd(s, z), _mm512_set1_pd(-1.66666666666666324348e-01));
  const __m512d sinR = _mm512_add_pd(r, _mm512_mul_pd(_mm512_mul_pd(s, z), r));
  __m512d c = _mm512_set1_pd(-1.13596475577881948265e-11);
  c = _mm512_add_pd(_mm512_mul_pd(c, z), _mm512_set1_pd(2.08757232129817482790e-09));
  c = _mm512_add_pd(_mm512_mul_pd(c, z), _mm512_set1_pd(-2.75573143513906633035e-07));
  c = _mm512_add_pd(_mm512_mul_pd(c, z), _mm512_set1_pd(2.48015872894767294178e-05));
  c = _mm512_add_pd(_mm512_mul_pd(c, z), _mm512_set1_pd(-1.38888888888741095749e-03));
  c = _mm512_add_pd(_mm512_mul_pd(c, z), _mm512_set1_pd(4.16666666666666019037e-02));
  const __m512d cosR = _mm512_add_pd(_mm512_sub_pd(_mm512_set1_pd(1.0), _mm512_mul_pd(z, _mm512_set1_pd(0.5))),
                                     _mm512_mul_pd(_mm512_mul_pd(z, z), c));
  // The quadrant k mod 4 picks and signs the kernels.
  const __m256i q = _mm512_mask_cvtpd_epi32(_mm256_setzero_si256(), 0xFF, k);
  const __mmask8 odd = _mm256_test_epi32_mask(q, _mm256_set1_epi32(1));
  const __mmask8 sineNegative = _mm256_test_epi32_mask(q, _mm256_set1_epi32(2));
  const __mmask8 cosineNegative =
      _mm256_test_epi32_mask(_mm256_add_epi32(q, _mm256_set1_epi32(1)), _mm256_set1_epi32(2));
  const __m512d sign = _mm512_set1_pd(-0.0);
  sine = _mm512_mask_blend_pd(odd, sinR, cosR);
  cosine = _mm512_mask_blend_pd(odd, cosR, sinR);
  sine = _mm512_castsi512_pd(_mm512_mask_xor_epi64(_mm512_castpd_si512(sine), sineNegative, _mm512_castpd_si512(sine),
                                                   _mm512_castpd_si512(sign)));
  cosine = _mm512_castsi512_pd(_mm512_mask_xor_epi64(_mm512_castpd_si512(cosine), cosineNegative,
                                                     _mm512_castpd_si512(cosine), _mm512_castpd_si512(sign)));
  // Not (|x| <= limit) also catches a NaN.
  return static_cast<__mmask8>(~_mm512_cmp_pd_mask(_mm512_abs_pd(x), _mm512_set1_pd(TrigLanesLimit), _CMP_LE_OQ));
}

// static_cast<std::int32_t>(std::sin(x) x scale) (std::cos with Cosine) for
// eight x, the library asked wherever the product lies near a whole number.
template <bool Cosine>
VYR_LANES512_TARGET inline __m256i TruncatedTrigLanes(__m512d x, double scale) {
  __m512d sine, cosine;
  __mmask8 library = SinCosLanes(x, sine, cosine);
  const __m512d value = _mm512_mul_pd(Cosine ? cosine : sine, _mm512_set1_pd(scale));
  const __m512d nearest =
      _mm512_mask_roundscale_pd(_mm512_setzero_pd(), 0xFF, value, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  library |= _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(value, nearest)),
                                _mm512_set1_pd(64 * std::fabs(scale) * TrigLanesError), _CMP_LE_OQ);
  __m256i result = _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), 0xFF, value);
  if (library) {
    alignas(64) double xs[8];
    alignas(32) std::int32_t out[8];
    _mm512_store_pd(xs, x);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), result);
    for (int lane = 0; lane < 8; ++lane)
      if ((library >> lane) & 1)
        out[lane] = static_cast<std::int32_t>((Cosine ? std::cos(xs[lane]) : std::sin(xs[lane])) * scale);
    result = _mm256_load_si256(reinterpret_cast<const __m256i*>(out));
  }
  return result;
}
#endif
