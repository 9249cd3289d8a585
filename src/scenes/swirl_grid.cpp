// The title's grid: a breathing twist around the centre.
#include <cmath>

#include "assets/frame_clock.h"
#include "platform/lanes.h"
#include "platform/lanes_trig.h"
#include "scenes/warp_grid.h"

namespace {

// The twist's strength and breath at tick t.
struct Swirl {
  double t, k, s;
  explicit Swirl(double tick) : t(tick), k(std::sin(tick * 0.0001) * 0.4), s(std::sin(tick * 0.01) + 1) {}
};

void SwirlPoint(const Swirl& w, int i, int j) {
  const double dx = i - 20, dy = j - 11;
  const double r = w.s * std::sqrt(dx * dx + dy * dy) + 20;
  const double sa = std::sin(w.k * r + w.t * 0.0001);
  const double ca = std::cos(w.k * r + w.t * 0.01);
  // nearbyint rounds halves to the even neighbour in the default mode.
  double u = std::nearbyint((dx * sa - dy * ca) * 130 / r + 320);
  double v = std::nearbyint((dx * ca + dy * sa) * 130 / r + 180);
  SetWarpPoint(i, j, static_cast<std::int32_t>(u), static_cast<std::int32_t>(v));
}

#if defined(VYR_X86)
// The masked forms of the rounding and conversion intrinsics below, with every
// lane chosen, are the plain instructions; GCC 12's plain forms start from an
// undefined register and warn about it.

// (a x 130) / r + c for eight points, each operation as in SwirlPoint.
VYR_LANES512_TARGET inline __m512d Place(__m512d a, __m512d r, double c) {
  return _mm512_add_pd(_mm512_div_pd(_mm512_mul_pd(a, _mm512_set1_pd(130)), r), _mm512_set1_pd(c));
}

// Whether a value lies too near a half, where nearbyint turns: the vector sine
// and cosine are off by at most TrigLanesError, which the sums scale by at most
// (|dx| + |dy|) x 130 / 20 < 256.
VYR_LANES512_TARGET inline __mmask8 NearHalf(__m512d value) {
  const __m512d half = _mm512_add_pd(
      _mm512_mask_roundscale_pd(_mm512_setzero_pd(), 0xFF, value, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
      _mm512_set1_pd(0.5));
  return _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(value, half)), _mm512_set1_pd(1024 * TrigLanesError),
                            _CMP_LE_OQ);
}

VYR_LANES512_TARGET inline __m256i Nearest(__m512d value) {
  return _mm512_mask_cvtpd_epi32(
      _mm256_setzero_si256(), 0xFF,
      _mm512_mask_roundscale_pd(_mm512_setzero_pd(), 0xFF, value, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

// Eight rows of a column at once; points the check finds near a half are
// placed again by SwirlPoint.
VYR_LANES512_TARGET void BuildSwirlGridLanes(const Swirl& w) {
  static_assert(WarpGridRows % 8 == 0);
  for (int i = 0; i < WarpGridColumns; ++i) {
    for (int j0 = 0; j0 < WarpGridRows; j0 += 8) {
      const __m512d dx = _mm512_set1_pd(i - 20);
      const __m512d dy = _mm512_add_pd(_mm512_set1_pd(j0 - 11), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
      const __m512d distance =
          _mm512_mask_sqrt_pd(_mm512_setzero_pd(), 0xFF, _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy)));
      const __m512d r = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(w.s), distance), _mm512_set1_pd(20));
      const __m512d kr = _mm512_mul_pd(_mm512_set1_pd(w.k), r);
      __m512d sa, ca, unused;
      __mmask8 library = SinCosLanes(_mm512_add_pd(kr, _mm512_set1_pd(w.t * 0.0001)), sa, unused);
      library |= SinCosLanes(_mm512_add_pd(kr, _mm512_set1_pd(w.t * 0.01)), unused, ca);
      const __m512d u = Place(_mm512_sub_pd(_mm512_mul_pd(dx, sa), _mm512_mul_pd(dy, ca)), r, 320);
      const __m512d v = Place(_mm512_add_pd(_mm512_mul_pd(dx, ca), _mm512_mul_pd(dy, sa)), r, 180);
      library |= NearHalf(u) | NearHalf(v);
      alignas(32) std::int32_t us[8], vs[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(us), Nearest(u));
      _mm256_store_si256(reinterpret_cast<__m256i*>(vs), Nearest(v));
      for (int k = 0; k < 8; ++k) {
        if ((library >> k) & 1)
          SwirlPoint(w, i, j0 + k);
        else
          SetWarpPoint(i, j0 + k, us[k], vs[k]);
      }
    }
  }
}
#endif

}  // namespace

void BuildSwirlGridPlain() {
  const Swirl w(SceneTicks.load());
  for (int i = 0; i < WarpGridColumns; ++i)
    for (int j = 0; j < WarpGridRows; ++j) SwirlPoint(w, i, j);
}

void BuildSwirlGrid() {
#if defined(VYR_X86)
  if (Cpu.lanes512) {
    BuildSwirlGridLanes(Swirl(SceneTicks.load()));
    return;
  }
#endif
  BuildSwirlGridPlain();
}
