// The warp's x86 kernels: a row's sixteen offsets in 128-bit lanes, and whole
// blocks through windows of the picture in 512-bit registers.
#include "platform/lanes.h"

#if defined(VYR_X86)
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "gfx/warp.h"
#include "gfx/warp_rows.h"

namespace {

// Whole steps up to this size keep i x step + carries inside 16-bit lanes.
constexpr std::int32_t WideStepLimit = 2000;

// After i steps the carries of a fraction f add up to floor(i x f / 256), so the
// sixteen offsets of a row come out of a few lane multiplies at once:
// column i x (du >> 8) + (i x (du AND 255)) >> 8, row likewise, and
// row x 640 + column as one multiply-add into 32-bit lanes.
void WideRow(std::uint16_t* out, const std::uint16_t* src, const WarpRow& w) {
  const std::int32_t uWhole = w.du >> 8, vWhole = w.dv >> 8;
  if (uWhole < -WideStepLimit || uWhole > WideStepLimit || vWhole < -WideStepLimit || vWhole > WideStepLimit) {
    CarryRow(out, src, w.uL, w.vL, w.du, w.dv);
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

}  // namespace

void WarpBlock128(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x, std::int32_t y,
                  std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC, std::int32_t vC,
                  std::int32_t uD, std::int32_t vD) {
  WalkBlock(dst, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD,
            [src](std::uint16_t* out, const WarpRow& w) { WideRow(out, src, w); });
}

VYR_LANES512_QUIET_BEGIN
namespace {

// Rows of whole source points: pixel i of a row samples
// (uL + floor(i x uSpan / 16), vL + floor(i x vSpan / 16)), uSpan and vSpan
// being the whole differences from the row's left end to its right end, of
// which each 8.8 step of the rule is exactly a sixteenth (du = 16 uSpan).
// A window is 128 source pixels, a few rows of a few, in four registers; an
// index names a window lane per output pixel, and two permutes pick them. A
// block whose corners lie in the picture samples only inside their bounding
// box, so a window placed at its samples' box and moved back inside the
// picture where it would stick out holds them all, and is loaded whole.

// A window of Rows rows of Width pixels: window lane (j << shift) + c is source
// pixel (c, j) from its corner, and register k holds lanes 32 k to 32 k + 31.
template <std::int32_t Width, std::int32_t Rows>
struct WindowShape {
  static_assert(Width * Rows == 128, "four 32-lane registers");
  static constexpr std::int32_t width = Width, rows = Rows;
  static constexpr int shift = std::countr_zero(static_cast<unsigned>(Width));
  // Samples spread over a box this wide and high (last minus first) fit one.
  static constexpr bool Holds(std::int32_t boxWidth, std::int32_t boxHeight) {
    return boxWidth < Width && boxHeight < Rows;
  }
};
using Window32x4 = WindowShape<32, 4>;
using Window16x8 = WindowShape<16, 8>;
using Window64x2 = WindowShape<64, 2>;

// The choice of window and the lambdas it is handed are always inlined, so
// that each choice compiles to the chain of tests it would be written out by
// hand: left to GCC's size guesses, the closures' captures push a row alone
// out of line, and the pair loop's registers are spilled around its calls.
#define VYR_WARP512_INLINE VYR_LANES512_TARGET __attribute__((always_inline))

template <class... Shape>
struct ShapeList {
  // Calls next(shape) for each shape in order for as long as it returns true;
  // unrolled, each with its shape known.
  template <class Next>
  VYR_WARP512_INLINE static void While(Next&& next) {
    static_cast<void>((next(Shape{}) && ...));
  }
  // The most rows a window has: samples further apart down fit none.
  static constexpr std::int32_t tallest = std::max({Shape::rows...});
  // One Of<shape> for each shape, left as Of's own constructor leaves it (a
  // std::tuple would first zero them all, for every block).
  template <template <class> class Of>
  struct Each : Of<Shape>... {
    template <class S>
    Of<S>& For() {
      return *this;
    }
  };
};

// The windows in the order they are tried: 4 rows of 32; else 8 rows of 16
// (rows turned steeply, as in the title's swirl); else 2 rows of 64.
using WindowShapes = ShapeList<Window32x4, Window16x8, Window64x2>;

// The one choice of window, for a whole block, for each pair of rows and for
// a row alone: each lane (a bit of lanes, a box of samples) takes the first
// shape that fits(shape), a bool or a mask of lanes, says it fits, and
// take(shape, theirs) is called once for each shape some lanes take, with
// those lanes. Returns the lanes that fit no shape. One box alone is lanes 1.
template <class Fits, class Take>
VYR_WARP512_INLINE inline unsigned PickShapes(unsigned lanes, Fits&& fits, Take&& take) {
  WindowShapes::While([&](auto shape) VYR_WARP512_INLINE {
    const unsigned theirs = lanes & fits(shape);
    if (theirs) {
      take(shape, theirs);
      lanes &= ~theirs;
    }
    return lanes != 0;
  });
  return lanes;
}

// i x 2048 x (2 span) >> 16 = floor(i x span / 16), for i = 0 .. 15 in each half.
VYR_LANES512_TARGET inline __m512i Ramp2048() {
  return _mm512_set_epi16(30720, 28672, 26624, 24576, 22528, 20480, 18432, 16384, 14336, 12288, 10240, 8192, 6144, 4096,
                          2048, 0, 30720, 28672, 26624, 24576, 22528, 20480, 18432, 16384, 14336, 12288, 10240, 8192,
                          6144, 4096, 2048, 0);
}

template <class Shape>
VYR_LANES512_TARGET inline __m512i WindowRegister(const std::uint16_t* base, int k) {
  const std::uint16_t* at = base + k * 32 / Shape::width * WarpSourcePitch + k * 32 % Shape::width;
  if constexpr (Shape::width == 16)
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + WarpSourcePitch)), 1);
  else
    return _mm512_loadu_si512(at);
}

// A window's four registers.
struct Window {
  __m512i lanes[4];
};

template <class Shape>
VYR_LANES512_TARGET inline Window LoadWindow(const std::uint16_t* base) {
  return {{WindowRegister<Shape>(base, 0), WindowRegister<Shape>(base, 1), WindowRegister<Shape>(base, 2),
           WindowRegister<Shape>(base, 3)}};
}

// The 32 pixels the index names in the window.
VYR_LANES512_TARGET inline __m512i WindowPixels(const Window& w, __m512i index) {
  const __m512i upper = _mm512_permutex2var_epi16(w.lanes[0], index, w.lanes[1]);
  const __m512i lower = _mm512_permutex2var_epi16(w.lanes[2], index, w.lanes[3]);
  return _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index, _mm512_set1_epi16(64)), upper, lower);
}

// The same, from the window at base, loaded for them alone.
template <class Shape>
VYR_LANES512_TARGET inline __m512i WindowPixels(const std::uint16_t* base, __m512i index) {
  return WindowPixels(LoadWindow<Shape>(base), index);
}

// The corner of a window for a box from (umin, vmin), inside the picture.
template <class Shape>
std::int32_t WindowLeft(std::int32_t umin) {
  return std::min(umin, WarpSourcePitch - Shape::width);
}
template <class Shape>
std::int32_t WindowTop(std::int32_t vmin, std::int32_t sourceRows) {
  return std::min(vmin, sourceRows - Shape::rows);
}

// One row alone through a window of its own around its samples.
template <class Shape>
VYR_LANES512_TARGET inline void RowFromWindow(std::uint16_t* out, const std::uint16_t* src, std::int32_t sourceRows,
                                              std::int32_t uL, std::int32_t vL, std::int32_t uSpan, std::int32_t vSpan,
                                              std::int32_t umin, std::int32_t vmin) {
  const std::int32_t left = WindowLeft<Shape>(umin), top = WindowTop<Shape>(vmin, sourceRows);
  const __m512i start = _mm512_set1_epi16(static_cast<short>(uL - left + ((vL - top) << Shape::shift)));
  const __m512i across = _mm512_mulhi_epi16(Ramp2048(), _mm512_set1_epi16(static_cast<short>(2 * uSpan)));
  const __m512i down = _mm512_mulhi_epi16(Ramp2048(), _mm512_set1_epi16(static_cast<short>(2 * vSpan)));
  const __m512i index = _mm512_add_epi16(_mm512_add_epi16(start, across), _mm512_slli_epi16(down, Shape::shift));
  const __m512i pixels = WindowPixels<Shape>(src + (top * WarpSourcePitch + left), index);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_castsi512_si256(pixels));
}

// One row alone: through a window of its own when its samples fit one, else
// by its offsets.
VYR_LANES512_TARGET inline void SingleRow(std::uint16_t* out, const std::uint16_t* src, std::int32_t sourceRows,
                                          std::int32_t uL, std::int32_t vL, std::int32_t uSpan, std::int32_t vSpan) {
  const std::int32_t uLast = (15 * uSpan) >> 4, vLast = (15 * vSpan) >> 4;
  const std::int32_t umin = uL + std::min(uLast, 0), vmin = vL + std::min(vLast, 0);
  const unsigned alone = PickShapes(
      1, [&](auto shape) VYR_WARP512_INLINE { return shape.Holds(std::abs(uLast), std::abs(vLast)); },
      [&](auto shape, unsigned) VYR_WARP512_INLINE {
        RowFromWindow<decltype(shape)>(out, src, sourceRows, uL, vL, uSpan, vSpan, umin, vmin);
      });
  if (alone) WideRow(out, src, WarpRow{uL, vL, uSpan * 16, vSpan * 16});  // 8.8 steps
}

// Row r's (lane r's) end of an edge from a to c: ((a << 8) + r x step) >> 8,
// as the walk's running sums give it.
VYR_LANES512_TARGET inline __m512i EdgeRowLanes(__m512i r, std::int32_t a, std::int32_t c) {
  const std::int32_t step = ((c - a) << 8) / WarpBlockSize;
  return _mm512_srai_epi32(_mm512_add_epi32(_mm512_set1_epi32(a << 8), _mm512_mullo_epi32(r, _mm512_set1_epi32(step))),
                           8);
}

// The lanes whose box the shape holds.
template <class Shape>
VYR_LANES512_TARGET inline __mmask16 HoldsLanes(__m512i boxWidth, __m512i boxHeight) {
  return _mm512_cmplt_epi32_mask(boxWidth, _mm512_set1_epi32(Shape::width)) &
         _mm512_cmplt_epi32_mask(boxHeight, _mm512_set1_epi32(Shape::rows));
}

// The windows of one shape for the pairs of rows that take it: per row, in
// 16-bit lanes, its first sample's window lane, and per pair where its window
// starts.
template <class Shape>
struct PairWindows {
  unsigned lanes = 0;  // the rows (bit r for row r) whose pair takes this shape
  __m512i start;
  alignas(64) std::int32_t base[16];
};
using AllPairWindows = WindowShapes::Each<PairWindows>;

template <class Shape>
VYR_LANES512_TARGET inline void PlaceWindows(PairWindows<Shape>& w, unsigned lanes, __m512i uL, __m512i vL,
                                             __m512i umin, __m512i vmin, std::int32_t sourceRows) {
  const __m512i left = _mm512_min_epi32(umin, _mm512_set1_epi32(WarpSourcePitch - Shape::width));
  const __m512i top = _mm512_min_epi32(vmin, _mm512_set1_epi32(sourceRows - Shape::rows));
  w.lanes = lanes;
  w.start = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(
      _mm512_add_epi32(_mm512_sub_epi32(uL, left), _mm512_slli_epi32(_mm512_sub_epi32(vL, top), Shape::shift))));
  _mm512_store_si512(w.base, _mm512_add_epi32(_mm512_mullo_epi32(top, _mm512_set1_epi32(WarpSourcePitch)), left));
}

// Rows k and k + 1's window lanes (picked from the per-row values in 16-bit
// lanes), lanes 0-15 row k's and 16-31 row k + 1's.
template <class Shape>
VYR_LANES512_TARGET inline __m512i PairIndex(__m512i start, __m512i pick, __m512i uSpan2, __m512i vSpan2) {
  const __m512i ramp = Ramp2048();
  return _mm512_add_epi16(
      _mm512_add_epi16(_mm512_permutexvar_epi16(pick, start),
                       _mm512_mulhi_epi16(ramp, _mm512_permutexvar_epi16(pick, uSpan2))),
      _mm512_slli_epi16(_mm512_mulhi_epi16(ramp, _mm512_permutexvar_epi16(pick, vSpan2)), Shape::shift));
}

// Where pair p's lanes take their row's values from per-row 16-bit lanes:
// lanes 0-15 from row 2p, lanes 16-31 from row 2p + 1. FirstPairPick() is
// pair 0's, and each next pair's is two more.
VYR_LANES512_TARGET inline __m512i FirstPairPick() {
  return _mm512_set_epi16(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}
VYR_LANES512_TARGET inline __m512i NextPairPick(__m512i pick) { return _mm512_add_epi16(pick, _mm512_set1_epi16(2)); }

VYR_LANES512_TARGET inline void StorePair(std::uint16_t* o, __m512i pixels) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_castsi512_si256(pixels));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + ScreenWidth), _mm512_extracti64x4_epi64(pixels, 1));
}

// Rows k and k + 1 through their window.
template <class Shape>
VYR_LANES512_TARGET inline void PairThrough(std::uint16_t* o, const std::uint16_t* src, const PairWindows<Shape>& w,
                                            std::int32_t k, __m512i pick, __m512i uSpan2, __m512i vSpan2) {
  StorePair(o, WindowPixels<Shape>(src + w.base[k], PairIndex<Shape>(w.start, pick, uSpan2, vSpan2)));
}

// An even number of rows all through one window at (left, top), loaded once.
template <class Shape>
VYR_LANES512_TARGET inline void BlockThrough(std::uint16_t* out, const std::uint16_t* src, std::int32_t rows,
                                             std::int32_t left, std::int32_t top, __m512i uL, __m512i vL,
                                             __m512i uSpan2, __m512i vSpan2) {
  const Window window = LoadWindow<Shape>(src + top * WarpSourcePitch + left);
  const __m512i start = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(
      _mm512_add_epi32(_mm512_sub_epi32(uL, _mm512_set1_epi32(left)),
                       _mm512_slli_epi32(_mm512_sub_epi32(vL, _mm512_set1_epi32(top)), Shape::shift))));
  __m512i pick = FirstPairPick();
  for (std::int32_t k = 0; k < rows; k += 2, pick = NextPairPick(pick))
    StorePair(out + k * ScreenWidth, WindowPixels(window, PairIndex<Shape>(start, pick, uSpan2, vSpan2)));
}

}  // namespace

// The block's rows worked out side by side in 32-bit lanes (row r in lane r),
// then two rows at a time through one window wherever both fit one.
VYR_LANES512_TARGET void WarpBlock512(std::uint16_t* dst, const std::uint16_t* src, std::int32_t sourceRows,
                                      std::int32_t rows, std::int32_t x, std::int32_t y, std::int32_t uA,
                                      std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
                                      std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  const __m512i r = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i uL = EdgeRowLanes(r, uA, uC), vL = EdgeRowLanes(r, vA, vC);
  const __m512i uSpan = _mm512_sub_epi32(EdgeRowLanes(r, uB, uD), uL);
  const __m512i vSpan = _mm512_sub_epi32(EdgeRowLanes(r, vB, vD), vL);
  const __m512i uLast = _mm512_srai_epi32(_mm512_mullo_epi32(uSpan, _mm512_set1_epi32(15)), 4);
  const __m512i vLast = _mm512_srai_epi32(_mm512_mullo_epi32(vSpan, _mm512_set1_epi32(15)), 4);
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
  // Twice the spans, in 16-bit lanes (only read where the rows fit a window,
  // when they are small).
  const __m512i uSpan2 = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(_mm512_slli_epi32(uSpan, 1)));
  const __m512i vSpan2 = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(_mm512_slli_epi32(vSpan, 1)));
  std::uint16_t* out = dst + y * ScreenWidth + x;
  // Where the corners' box, which holds every sample, fits one window (the
  // title's magnified blocks), it is loaded once for all the pairs. A left
  // edge as long as the tallest window or more (the credits' blocks) rules
  // every window out.
  if (rows % 2 == 0 && std::abs(vC - vA) < WindowShapes::tallest) {
    const std::int32_t blockLeft = std::min(std::min(uA, uB), std::min(uC, uD));
    const std::int32_t blockTop = std::min(std::min(vA, vB), std::min(vC, vD));
    const std::int32_t blockWidth = std::max(std::max(uA, uB), std::max(uC, uD)) - blockLeft;
    const std::int32_t blockHeight = std::max(std::max(vA, vB), std::max(vC, vD)) - blockTop;
    const unsigned unwindowed = PickShapes(
        1, [&](auto shape) VYR_WARP512_INLINE { return shape.Holds(blockWidth, blockHeight); },
        [&](auto shape, unsigned) VYR_WARP512_INLINE {
          using Shape = decltype(shape);
          BlockThrough<Shape>(out, src, rows, WindowLeft<Shape>(blockLeft), WindowTop<Shape>(blockTop, sourceRows), uL,
                              vL, uSpan2, vSpan2);
        });
    if (!unwindowed) return;
  }
  // Each pair's windows, placed only for the shapes some pair of the block's
  // rows takes.
  const __m512i width = _mm512_sub_epi32(umax, umin), height = _mm512_sub_epi32(vmax, vmin);
  AllPairWindows windows;
  PickShapes(
      (1u << rows) - 1, [&](auto shape) VYR_WARP512_INLINE { return HoldsLanes<decltype(shape)>(width, height); },
      [&](auto shape, unsigned lanes)
          VYR_WARP512_INLINE { PlaceWindows(windows.For<decltype(shape)>(), lanes, uL, vL, umin, vmin, sourceRows); });
  alignas(64) std::int32_t uLs[16], vLs[16], uSpans[16], vSpans[16];
  _mm512_store_si512(uLs, uL), _mm512_store_si512(vLs, vL);
  _mm512_store_si512(uSpans, uSpan), _mm512_store_si512(vSpans, vSpan);

  __m512i pick = FirstPairPick();
  std::int32_t k = 0;
  for (; k + 2 <= rows; k += 2, pick = NextPairPick(pick)) {
    std::uint16_t* o = out + k * ScreenWidth;
    // The pair takes the shape whose windows were placed for it.
    const unsigned alone = PickShapes(
        1, [&](auto shape) VYR_WARP512_INLINE { return (windows.For<decltype(shape)>().lanes >> k) & 1; },
        [&](auto shape, unsigned)
            VYR_WARP512_INLINE { PairThrough(o, src, windows.For<decltype(shape)>(), k, pick, uSpan2, vSpan2); });
    if (alone) {
      SingleRow(o, src, sourceRows, uLs[k], vLs[k], uSpans[k], vSpans[k]);
      SingleRow(o + ScreenWidth, src, sourceRows, uLs[k + 1], vLs[k + 1], uSpans[k + 1], vSpans[k + 1]);
    }
  }
  if (k < rows) SingleRow(out + k * ScreenWidth, src, sourceRows, uLs[k], vLs[k], uSpans[k], vSpans[k]);
}
VYR_LANES512_QUIET_END
#undef VYR_WARP512_INLINE

#endif
