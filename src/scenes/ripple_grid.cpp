// The credits' grid: a drifting sine ripple.
#include <cmath>

#include "assets/frame_clock.h"
#include "platform/lanes.h"
#include "platform/lanes_trig.h"
#include "scenes/warp_grid.h"

// Moves each point of a 16-pixel lattice by up to 30 pixels across and 20 down. At tick 0, point
// (0, 0) has sine argument 40 * 23 / 160 = 5.75, giving about -15.2, and cosine argument 0, giving
// 20, so it lands at (-15, 20).
void BuildRippleGridPlain() {
  const double t = SceneTicks.load();
  const double a = t / 60, b = t / 40;
  for (int i = 0; i < WarpGridColumns; ++i) {
    for (int j = 0; j < WarpGridRows; ++j) {
      double x = std::sin(i / 10.0 + a + j / 50.0 + ((40 - i) * (23 - j)) / 160.0) * 30;
      double y = std::cos(j / 15.0 + b + i / 30.0 + (i * j) / 200.0) * 20;
      // The offset is truncated before the lattice place is added: -15.2 + 16 gives 1 this way,
      // but 0 if the sum were truncated.
      SetWarpPoint(i, j, static_cast<std::int32_t>(x) + 16 * i, static_cast<std::int32_t>(y) + 16 * j);
    }
  }
}

#if defined(VYR_X86)
// Eight rows of a column at once, each sum in the order written above so that
// every argument is the same double.
VYR_LANES512_TARGET void BuildRippleGridLanes() {
  const double t = SceneTicks.load();
  const double a = t / 60, b = t / 40;
  // Each pass writes eight rows, so a remainder would run past the last row.
  static_assert(WarpGridRows % 8 == 0);
  for (int i = 0; i < WarpGridColumns; ++i) {
    for (int j0 = 0; j0 < WarpGridRows; j0 += 8) {
      const __m512d j = _mm512_add_pd(_mm512_set1_pd(j0), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
      const __m512d across =
          _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(i / 10.0 + a), _mm512_div_pd(j, _mm512_set1_pd(50.0))),
                        _mm512_div_pd(_mm512_mul_pd(_mm512_set1_pd(40 - i), _mm512_sub_pd(_mm512_set1_pd(23), j)),
                                      _mm512_set1_pd(160.0)));
      // b and i / 30 are the same in every lane but are still added one at a time: adding them
      // together first could change the last bit.
      const __m512d down =
          _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(_mm512_div_pd(j, _mm512_set1_pd(15.0)), _mm512_set1_pd(b)),
                                      _mm512_set1_pd(i / 30.0)),
                        _mm512_div_pd(_mm512_mul_pd(_mm512_set1_pd(i), j), _mm512_set1_pd(200.0)));
      alignas(32) std::int32_t x[8], y[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(x), TruncatedTrigLanes<false>(across, 30));
      _mm256_store_si256(reinterpret_cast<__m256i*>(y), TruncatedTrigLanes<true>(down, 20));
      for (int k = 0; k < 8; ++k) SetWarpPoint(i, j0 + k, x[k] + 16 * i, y[k] + 16 * (j0 + k));
    }
  }
}
#endif

void BuildRippleGrid() {
#if defined(VYR_X86)
  // The lane version holds AVX-512 instructions, which fault on a processor without them.
  if (Cpu.lanes512) {
    BuildRippleGridLanes();
    return;
  }
#endif
  BuildRippleGridPlain();
}
