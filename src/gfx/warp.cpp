#include "gfx/warp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "platform/lanes.h"

#if defined(VYR_X86)
#include <emmintrin.h>
#endif
#if defined(VYR_X86)
#include <immintrin.h>
#endif

namespace {

// The row's source points and steps, 8.8: pixel i of the row samples the source
// at (uL + i x du / 256, vL + i x dv / 256), each rounded down.
struct WarpRow {
  std::int32_t uL, vL, du, dv;
};

template <class Row>
void WalkBlock(std::uint16_t* dst, std::int32_t rows, std::int32_t x, std::int32_t y, std::int32_t uA,
               std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC, std::int32_t vC,
               std::int32_t uD, std::int32_t vD, Row&& row) {
  std::int32_t Lu = uA << 8, Lv = vA << 8, Ru = uB << 8, Rv = vB << 8;
  const std::int32_t dLu = ((uC - uA) << 8) / WarpBlockSize, dLv = ((vC - vA) << 8) / WarpBlockSize;
  const std::int32_t dRu = ((uD - uB) << 8) / WarpBlockSize, dRv = ((vD - vB) << 8) / WarpBlockSize;
  for (std::int32_t r = 0; r < rows; ++r) {
    std::int32_t uL = Lu >> 8, vL = Lv >> 8, uR = Ru >> 8, vR = Rv >> 8;
    Lu += dLu, Lv += dLv, Ru += dRu, Rv += dRv;
    std::int32_t du = ((uR - uL) << 8) / WarpBlockSize, dv = ((vR - vL) << 8) / WarpBlockSize;
    row(dst + (y + r) * ScreenWidth + x, WarpRow{uL, vL, du, dv});
  }
}

// Whole steps plus 8-bit fractions: a carry, not a multiplication, moves on.
void CarryRow(std::uint16_t* out, const std::uint16_t* src, const WarpRow& w) {
  const std::int32_t step = (w.du >> 8) + (w.dv >> 8) * WarpSourcePitch;
  const std::uint32_t uFraction = static_cast<std::uint32_t>(w.du) & 255;
  const std::uint32_t vFraction = static_cast<std::uint32_t>(w.dv) & 255;
  std::uint32_t uAccumulator = 0, vAccumulator = 0;
  std::int32_t position = w.vL * WarpSourcePitch + w.uL;
  auto next = [&] {
    std::uint32_t p = src[position];
    uAccumulator += uFraction;
    vAccumulator += vFraction;
    position += step + static_cast<std::int32_t>(uAccumulator >> 8) +
                static_cast<std::int32_t>(vAccumulator >> 8) * WarpSourcePitch;
    uAccumulator &= 255;
    vAccumulator &= 255;
    return p;
  };
  for (std::int32_t i = 0; i < WarpBlockSize; i += 2) {
    std::uint32_t low = next();
    std::uint32_t pair = low | next() << 16;
    std::memcpy(out + i, &pair, 4);
  }
}

#if defined(VYR_X86)
// Whole steps up to this size keep i x step + carries inside 16-bit lanes.
constexpr std::int32_t WideStepLimit = 2000;

// After i steps the carries of a fraction f add up to floor(i x f / 256), so the
// sixteen offsets of a row come out of a few lane multiplies at once:
// column i x (du >> 8) + (i x (du AND 255)) >> 8, row likewise, and
// row x 640 + column as one multiply-add into 32-bit lanes.
void WideRow(std::uint16_t* out, const std::uint16_t* src, const WarpRow& w) {
  const std::int32_t uWhole = w.du >> 8, vWhole = w.dv >> 8;
  if (uWhole < -WideStepLimit || uWhole > WideStepLimit || vWhole < -WideStepLimit || vWhole > WideStepLimit) {
    CarryRow(out, src, w);
    return;
  }
  const __m128i pitch = _mm_set1_epi32(WarpSourcePitch << 16 | 1);  // (column, row) x (1, 640)
  const __m128i uStep = _mm_set1_epi16(static_cast<short>(uWhole));
  const __m128i vStep = _mm_set1_epi16(static_cast<short>(vWhole));
  const __m128i uFraction = _mm_set1_epi16(static_cast<short>(w.du & 255));
  const __m128i vFraction = _mm_set1_epi16(static_cast<short>(w.dv & 255));
  const __m128i start = _mm_set1_epi32(w.vL * WarpSourcePitch + w.uL);
  alignas(16) std::int32_t offsets[WarpBlockSize];
  for (int half = 0; half < 2; ++half) {
    const __m128i i = half ? _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15) : _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i column = _mm_add_epi16(_mm_mullo_epi16(i, uStep), _mm_srli_epi16(_mm_mullo_epi16(i, uFraction), 8));
    __m128i row = _mm_add_epi16(_mm_mullo_epi16(i, vStep), _mm_srli_epi16(_mm_mullo_epi16(i, vFraction), 8));
    __m128i low = _mm_add_epi32(start, _mm_madd_epi16(_mm_unpacklo_epi16(column, row), pitch));
    __m128i high = _mm_add_epi32(start, _mm_madd_epi16(_mm_unpackhi_epi16(column, row), pitch));
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets + half * 8), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets + half * 8 + 4), high);
  }
#pragma GCC unroll 8
  for (std::int32_t i = 0; i < WarpBlockSize; i += 2) {
    std::uint32_t pair = src[offsets[i]] | static_cast<std::uint32_t>(src[offsets[i + 1]]) << 16;
    std::memcpy(out + i, &pair, 4);
  }
}
#endif

#if defined(VYR_X86)
VYR_LANES512_QUIET_BEGIN

// Rows of whole source points: pixel i of row r samples (uL + floor(i x du / 16),
// vL + floor(i x dv / 16)), since each edge step of the rule is exactly 16 x the
// whole difference. A window is 128 source pixels, a few rows of a few, in four
// registers; an index names a window lane per output pixel, and two permutes
// pick them. A block whose corners lie in the picture samples only inside
// their bounding box, so a window placed at its samples' box and moved back
// inside the picture where it would stick out holds them all, and is loaded
// whole.

// i x 2048 x (2 d) >> 16 = floor(i x d / 16), for i = 0 .. 15 in each half.
VYR_LANES512_TARGET inline __m512i Ramp2048() {
  return _mm512_set_epi16(30720, 28672, 26624, 24576, 22528, 20480, 18432, 16384, 14336, 12288, 10240, 8192, 6144,
                          4096, 2048, 0, 30720, 28672, 26624, 24576, 22528, 20480, 18432, 16384, 14336, 12288, 10240,
                          8192, 6144, 4096, 2048, 0);
}

// Windows of Stride-pixel rows: 8 rows of 16, 4 rows of 32 or 2 rows of 64;
// window lane Stride j + c is source pixel (c, j) from the window's corner,
// and register k holds window lanes 32 k to 32 k + 31.
template <int Stride>
constexpr int StrideShift = Stride == 16 ? 4 : Stride == 32 ? 5 : 6;
template <int Stride>
constexpr std::int32_t WindowRows = 128 / Stride;

template <int Stride>
VYR_LANES512_TARGET inline __m512i WindowRegister(const std::uint16_t* base, int k) {
  const std::uint16_t* at = base + k * 32 / Stride * WarpSourcePitch + k * 32 % Stride;
  if constexpr (Stride == 16)
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + WarpSourcePitch)), 1);
  else
    return _mm512_loadu_si512(at);
}

// A window's four registers.
struct Window {
  __m512i lanes[4];
};

template <int Stride>
VYR_LANES512_TARGET inline Window LoadWindow(const std::uint16_t* base) {
  return {{WindowRegister<Stride>(base, 0), WindowRegister<Stride>(base, 1), WindowRegister<Stride>(base, 2),
           WindowRegister<Stride>(base, 3)}};
}

// The 32 pixels the index names in the window.
VYR_LANES512_TARGET inline __m512i WindowPixels(const Window& w, __m512i index) {
  const __m512i upper = _mm512_permutex2var_epi16(w.lanes[0], index, w.lanes[1]);
  const __m512i lower = _mm512_permutex2var_epi16(w.lanes[2], index, w.lanes[3]);
  return _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index, _mm512_set1_epi16(64)), upper, lower);
}

template <int Stride>
VYR_LANES512_TARGET inline __m512i WindowPixels(const std::uint16_t* base, __m512i index) {
  return WindowPixels(LoadWindow<Stride>(base), index);
}

// The corner of a window for a box from (umin, vmin), inside the picture.
template <int Stride>
std::int32_t WindowLeft(std::int32_t umin) {
  return std::min(umin, WarpSourcePitch - Stride);
}
template <int Stride>
std::int32_t WindowTop(std::int32_t vmin, std::int32_t sourceRows) {
  return std::min(vmin, sourceRows - WindowRows<Stride>);
}

// One row alone through a window of Stride-pixel rows around its samples.
template <int Stride>
VYR_LANES512_TARGET inline void RowFromWindow(std::uint16_t* out, const std::uint16_t* src, std::int32_t sourceRows,
                                              std::int32_t uL, std::int32_t vL, std::int32_t du, std::int32_t dv,
                                              std::int32_t umin, std::int32_t vmin) {
  constexpr int Shift = StrideShift<Stride>;
  const std::int32_t left = WindowLeft<Stride>(umin), top = WindowTop<Stride>(vmin, sourceRows);
  const __m512i start = _mm512_set1_epi16(static_cast<short>(uL - left + ((vL - top) << Shift)));
  const __m512i across = _mm512_mulhi_epi16(Ramp2048(), _mm512_set1_epi16(static_cast<short>(2 * du)));
  const __m512i down = _mm512_mulhi_epi16(Ramp2048(), _mm512_set1_epi16(static_cast<short>(2 * dv)));
  const __m512i index = _mm512_add_epi16(_mm512_add_epi16(start, across), _mm512_slli_epi16(down, Shift));
  const __m512i pixels = WindowPixels<Stride>(src + (top * WarpSourcePitch + left), index);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_castsi512_si256(pixels));
}

// One row alone: through a window of its own, 4 rows of 32, 8 rows of 16 or
// 2 rows of 64, when its samples fit one, else by its offsets.
VYR_LANES512_TARGET inline void SingleRow(std::uint16_t* out, const std::uint16_t* src, std::int32_t sourceRows,
                                          std::int32_t uL, std::int32_t vL, std::int32_t du, std::int32_t dv) {
  const std::int32_t uLast = (15 * du) >> 4, vLast = (15 * dv) >> 4;
  const std::int32_t umin = uL + std::min(uLast, 0), vmin = vL + std::min(vLast, 0);
  if (std::abs(uLast) < 32 && std::abs(vLast) < 4)
    RowFromWindow<32>(out, src, sourceRows, uL, vL, du, dv, umin, vmin);
  else if (std::abs(uLast) < 16 && std::abs(vLast) < 8)
    RowFromWindow<16>(out, src, sourceRows, uL, vL, du, dv, umin, vmin);
  else if (std::abs(uLast) < 64 && std::abs(vLast) < 2)
    RowFromWindow<64>(out, src, sourceRows, uL, vL, du, dv, umin, vmin);
  else
    WideRow(out, src, WarpRow{uL, vL, du * 16, dv * 16});
}

// Row r's (lane r's) end of an edge from a to c: ((a << 8) + r x step) >> 8,
// as the walk's running sums give it.
VYR_LANES512_TARGET inline __m512i EdgeRowLanes(__m512i r, std::int32_t a, std::int32_t c) {
  const std::int32_t step = ((c - a) << 8) / WarpBlockSize;
  return _mm512_srai_epi32(_mm512_add_epi32(_mm512_set1_epi32(a << 8), _mm512_mullo_epi32(r, _mm512_set1_epi32(step))),
                           8);
}

// The lanes whose box is narrower than w and lower than h.
VYR_LANES512_TARGET inline __mmask16 Within(__m512i width, __m512i height, std::int32_t w, std::int32_t h) {
  return _mm512_cmplt_epi32_mask(width, _mm512_set1_epi32(w)) & _mm512_cmplt_epi32_mask(height, _mm512_set1_epi32(h));
}

// Each pair's window of Stride-pixel rows: per row, in 16-bit lanes, its
// first sample's window lane, and per pair where the window starts.
template <int Stride>
struct PairWindows {
  __m512i start;
  alignas(64) std::int32_t base[16];
};

template <int Stride>
VYR_LANES512_TARGET inline void PlaceWindows(PairWindows<Stride>& w, __m512i uL, __m512i vL, __m512i umin,
                                             __m512i vmin, std::int32_t sourceRows) {
  const __m512i left = _mm512_min_epi32(umin, _mm512_set1_epi32(WarpSourcePitch - Stride));
  const __m512i top = _mm512_min_epi32(vmin, _mm512_set1_epi32(sourceRows - WindowRows<Stride>));
  w.start = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(
      _mm512_add_epi32(_mm512_sub_epi32(uL, left), _mm512_slli_epi32(_mm512_sub_epi32(vL, top), StrideShift<Stride>))));
  _mm512_store_si512(w.base, _mm512_add_epi32(_mm512_mullo_epi32(top, _mm512_set1_epi32(WarpSourcePitch)), left));
}

// Rows k and k + 1's window lanes (picked from the per-row values in 16-bit
// lanes), lanes 0-15 row k's and 16-31 row k + 1's.
template <int Stride>
VYR_LANES512_TARGET inline __m512i PairIndex(__m512i start, __m512i pick, __m512i du2, __m512i dv2) {
  const __m512i ramp = Ramp2048();
  return _mm512_add_epi16(
      _mm512_add_epi16(_mm512_permutexvar_epi16(pick, start), _mm512_mulhi_epi16(ramp, _mm512_permutexvar_epi16(pick, du2))),
      _mm512_slli_epi16(_mm512_mulhi_epi16(ramp, _mm512_permutexvar_epi16(pick, dv2)), StrideShift<Stride>));
}

VYR_LANES512_TARGET inline void StorePair(std::uint16_t* o, __m512i pixels) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_castsi512_si256(pixels));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + ScreenWidth), _mm512_extracti64x4_epi64(pixels, 1));
}

// Rows k and k + 1 through their window.
template <int Stride>
VYR_LANES512_TARGET inline void PairThrough(std::uint16_t* o, const std::uint16_t* src, const PairWindows<Stride>& w,
                                            std::int32_t k, __m512i pick, __m512i du2, __m512i dv2) {
  StorePair(o, WindowPixels<Stride>(src + w.base[k], PairIndex<Stride>(w.start, pick, du2, dv2)));
}

// An even number of rows all through one window at (left, top), loaded once.
template <int Stride>
VYR_LANES512_TARGET inline void BlockThrough(std::uint16_t* out, const std::uint16_t* src, std::int32_t rows,
                                             std::int32_t left, std::int32_t top, __m512i uL, __m512i vL,
                                             __m512i du2, __m512i dv2) {
  const Window window = LoadWindow<Stride>(src + top * WarpSourcePitch + left);
  const __m512i start = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(_mm512_add_epi32(
      _mm512_sub_epi32(uL, _mm512_set1_epi32(left)),
      _mm512_slli_epi32(_mm512_sub_epi32(vL, _mm512_set1_epi32(top)), StrideShift<Stride>))));
  __m512i pick = _mm512_set_epi16(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0);
  const __m512i two = _mm512_set1_epi16(2);
  for (std::int32_t k = 0; k < rows; k += 2, pick = _mm512_add_epi16(pick, two))
    StorePair(out + k * ScreenWidth, WindowPixels(window, PairIndex<Stride>(start, pick, du2, dv2)));
}

// The block's rows worked out side by side in 32-bit lanes (row r in lane r),
// then two rows at a time through one window wherever both fit one. The
// corners lie in the picture, which has at least 8 rows.
VYR_LANES512_TARGET void WarpBlock512(std::uint16_t* dst, const std::uint16_t* src, std::int32_t sourceRows,
                                      std::int32_t rows, std::int32_t x, std::int32_t y, std::int32_t uA,
                                      std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
                                      std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  const __m512i r = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i uL = EdgeRowLanes(r, uA, uC), vL = EdgeRowLanes(r, vA, vC);
  const __m512i du = _mm512_sub_epi32(EdgeRowLanes(r, uB, uD), uL), dv = _mm512_sub_epi32(EdgeRowLanes(r, vB, vD), vL);
  const __m512i uLast = _mm512_srai_epi32(_mm512_mullo_epi32(du, _mm512_set1_epi32(15)), 4);
  const __m512i vLast = _mm512_srai_epi32(_mm512_mullo_epi32(dv, _mm512_set1_epi32(15)), 4);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i uLow = _mm512_add_epi32(uL, _mm512_min_epi32(uLast, zero));
  const __m512i uHigh = _mm512_add_epi32(uL, _mm512_max_epi32(uLast, zero));
  const __m512i vLow = _mm512_add_epi32(vL, _mm512_min_epi32(vLast, zero));
  const __m512i vHigh = _mm512_add_epi32(vL, _mm512_max_epi32(vLast, zero));
  // Each pair's box, in both its lanes.
  const __m512i umin = _mm512_min_epi32(uLow, _mm512_shuffle_epi32(uLow, _MM_PERM_CDAB));
  const __m512i umax = _mm512_max_epi32(uHigh, _mm512_shuffle_epi32(uHigh, _MM_PERM_CDAB));
  const __m512i vmin = _mm512_min_epi32(vLow, _mm512_shuffle_epi32(vLow, _MM_PERM_CDAB));
  const __m512i vmax = _mm512_max_epi32(vHigh, _mm512_shuffle_epi32(vHigh, _MM_PERM_CDAB));
  // Twice the steps, in 16-bit lanes (only read where the rows fit a window,
  // when they are small).
  const __m512i du2 = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(_mm512_slli_epi32(du, 1)));
  const __m512i dv2 = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(_mm512_slli_epi32(dv, 1)));
  std::uint16_t* out = dst + y * ScreenWidth + x;
  // Where the corners' box, which holds every sample, fits one window (the
  // title's magnified blocks), it is loaded once for all the pairs. A left
  // edge 8 rows long or more (the credits' blocks) rules both windows out.
  if (rows % 2 == 0 && std::abs(vC - vA) < 8) {
    const std::int32_t blockLeft = std::min(std::min(uA, uB), std::min(uC, uD));
    const std::int32_t blockTop = std::min(std::min(vA, vB), std::min(vC, vD));
    const std::int32_t blockWidth = std::max(std::max(uA, uB), std::max(uC, uD)) - blockLeft;
    const std::int32_t blockHeight = std::max(std::max(vA, vB), std::max(vC, vD)) - blockTop;
    if (blockWidth < 32 && blockHeight < 4) {
      BlockThrough<32>(out, src, rows, WindowLeft<32>(blockLeft), WindowTop<32>(blockTop, sourceRows), uL, vL, du2,
                       dv2);
      return;
    }
    if (blockWidth < 16 && blockHeight < 8) {
      BlockThrough<16>(out, src, rows, WindowLeft<16>(blockLeft), WindowTop<16>(blockTop, sourceRows), uL, vL, du2,
                       dv2);
      return;
    }
  }
  const __m512i width = _mm512_sub_epi32(umax, umin), height = _mm512_sub_epi32(vmax, vmin);
  // A window of 4 rows of 32; else one of 8 rows of 16 (rows turned steeply,
  // as in the title's swirl); else one of 2 rows of 64.
  const __mmask16 fits = Within(width, height, 32, 4), fitsTall = Within(width, height, 16, 8),
                  fitsWide = Within(width, height, 64, 2);
  PairWindows<32> windows;
  PairWindows<16> tall;
  PairWindows<64> wide;
  if (fits) PlaceWindows(windows, uL, vL, umin, vmin, sourceRows);
  if (fitsTall & ~fits) PlaceWindows(tall, uL, vL, umin, vmin, sourceRows);
  if (fitsWide & ~(fits | fitsTall)) PlaceWindows(wide, uL, vL, umin, vmin, sourceRows);
  alignas(64) std::int32_t uLs[16], vLs[16], dus[16], dvs[16];
  _mm512_store_si512(uLs, uL), _mm512_store_si512(vLs, vL), _mm512_store_si512(dus, du);
  _mm512_store_si512(dvs, dv);

  // Lanes 0-15 take row 2p's values, lanes 16-31 row 2p + 1's.
  __m512i pick = _mm512_set_epi16(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0);
  const __m512i two = _mm512_set1_epi16(2);
  std::int32_t k = 0;
  for (; k + 2 <= rows; k += 2, pick = _mm512_add_epi16(pick, two)) {
    std::uint16_t* o = out + k * ScreenWidth;
    if ((fits >> k) & 1) {
      PairThrough(o, src, windows, k, pick, du2, dv2);
    } else if ((fitsTall >> k) & 1) {
      PairThrough(o, src, tall, k, pick, du2, dv2);
    } else if ((fitsWide >> k) & 1) {
      PairThrough(o, src, wide, k, pick, du2, dv2);
    } else {
      SingleRow(o, src, sourceRows, uLs[k], vLs[k], dus[k], dvs[k]);
      SingleRow(o + ScreenWidth, src, sourceRows, uLs[k + 1], vLs[k + 1], dus[k + 1], dvs[k + 1]);
    }
  }
  if (k < rows) SingleRow(out + k * ScreenWidth, src, sourceRows, uLs[k], vLs[k], dus[k], dvs[k]);
}
VYR_LANES512_QUIET_END
#endif

}  // namespace

void WarpBlockPlain(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x,
                    std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB,
                    std::int32_t uC, std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  WalkBlock(dst, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD,
            [src](std::uint16_t* out, const WarpRow& w) { CarryRow(out, src, w); });
}

void WarpPictureBlock(std::uint16_t* dst, const std::uint16_t* src, std::int32_t sourceRows, std::int32_t rows,
                      std::int32_t x, std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB,
                      std::int32_t vB, std::int32_t uC, std::int32_t vC, std::int32_t uD, std::int32_t vD) {
#if defined(VYR_X86)
  auto inside = [sourceRows](std::int32_t u, std::int32_t v) {
    return static_cast<std::uint32_t>(u) < static_cast<std::uint32_t>(WarpSourcePitch) &&
           static_cast<std::uint32_t>(v) < static_cast<std::uint32_t>(sourceRows);
  };
  if (Cpu.lanes512 && sourceRows >= 8 && inside(uA, vA) && inside(uB, vB) && inside(uC, vC) && inside(uD, vD)) {
    WarpBlock512(dst, src, sourceRows, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
    return;
  }
#else
  static_cast<void>(sourceRows);
#endif
#if defined(VYR_X86)
  if (Cpu.lanes128) {
    WalkBlock(dst, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD,
              [src](std::uint16_t* out, const WarpRow& w) { WideRow(out, src, w); });
    return;
  }
#endif
  WarpBlockPlain(dst, src, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
}

// No picture known: no corner lies in one, and only the samples are read.
void WarpBlock(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x, std::int32_t y,
               std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
               std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  WarpPictureBlock(dst, src, 0, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
}
