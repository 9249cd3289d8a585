#include "gfx/warp.h"

#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "gfx/lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VYR_LANES512)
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

#if defined(__SSE2__)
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

#if defined(VYR_LANES512) && defined(__SSE2__)
// GCC 12's own 512-bit extract intrinsics start from an undefined register and
// warn about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// A row of whole source points: pixel i samples (uL + floor(i x du / 16),
// vL + floor(i x dv / 16)), since each edge step of the rule is exactly 16 x the
// whole difference. The box is the row's samples' own, exact.
struct SpanRow {
  std::int32_t uL, vL, du, dv;
  std::int32_t uLow, uHigh, vLow, vHigh;
};

// Lanes f .. l of a 64-lane stretch, either end possibly outside it.
inline std::uint64_t LaneRange(std::int32_t f, std::int32_t l) {
  if (l < 0 || f > 63) return 0;
  f = std::max(f, 0), l = std::min(l, 63);
  return (~std::uint64_t{0} << f) & (~std::uint64_t{0} >> (63 - l));
}

// A window of N (64 or 128) source pixels in N / 32 registers: source rows of S
// pixels each from (umin, vmin); window lane j x S + c is source pixel
// (umin + c, vmin + j). Up to G rows of the block whose samples all fall in
// such a window take one permute (two for 128 lanes) per two rows. The window's
// lanes keep the source order, so loading only the lanes from the lowest to the
// highest named one reads nothing but the pixels between the first and last
// sample.
template <int G, int S, int N>
VYR_LANES512_TARGET inline void WindowRows(std::uint16_t* out, const std::uint16_t* src, const SpanRow* w,
                                           std::int32_t umin, std::int32_t vmin) {
  constexpr int Shift = S == 8 ? 3 : S == 16 ? 4 : 5;
  constexpr int Pairs = (G + 1) / 2;
  // i x 2048 x (2 d) >> 16 = floor(i x d / 16).
  const __m512i i2048 = _mm512_set_epi16(30720, 28672, 26624, 24576, 22528, 20480, 18432, 16384, 14336, 12288,
                                         10240, 8192, 6144, 4096, 2048, 0, 30720, 28672, 26624, 24576, 22528,
                                         20480, 18432, 16384, 14336, 12288, 10240, 8192, 6144, 4096, 2048, 0);
  __m512i index[Pairs];
  for (int p = 0; p < Pairs; ++p) {
    const SpanRow& a = w[2 * p];
    const SpanRow& b = w[G == 1 ? 0 : 2 * p + 1];
    constexpr __mmask32 High = 0xFFFF0000u;
    const __m512i uStep = _mm512_mask_set1_epi16(_mm512_set1_epi16(static_cast<short>(2 * a.du)), High,
                                                 static_cast<short>(2 * b.du));
    const __m512i vStep = _mm512_mask_set1_epi16(_mm512_set1_epi16(static_cast<short>(2 * a.dv)), High,
                                                 static_cast<short>(2 * b.dv));
    const __m512i start = _mm512_mask_set1_epi16(
        _mm512_set1_epi16(static_cast<short>(a.uL - umin + ((a.vL - vmin) << Shift))), High,
        static_cast<short>(b.uL - umin + ((b.vL - vmin) << Shift)));
    index[p] = _mm512_add_epi16(_mm512_add_epi16(start, _mm512_mulhi_epi16(i2048, uStep)),
                                _mm512_slli_epi16(_mm512_mulhi_epi16(i2048, vStep), Shift));
  }
  __m512i low = index[0], high = index[0];
  for (int p = 1; p < Pairs; ++p) low = _mm512_min_epu16(low, index[p]), high = _mm512_max_epu16(high, index[p]);
  __m256i low256 = _mm256_min_epu16(_mm512_castsi512_si256(low), _mm512_extracti64x4_epi64(low, 1));
  __m256i high256 = _mm256_max_epu16(_mm512_castsi512_si256(high), _mm512_extracti64x4_epi64(high, 1));
  __m128i low128 = _mm_min_epu16(_mm256_castsi256_si128(low256), _mm256_extracti128_si256(low256, 1));
  __m128i high128 = _mm_max_epu16(_mm256_castsi256_si128(high256), _mm256_extracti128_si256(high256, 1));
  const std::int32_t first = _mm_cvtsi128_si32(_mm_minpos_epu16(low128)) & 127;
  const std::int32_t last = 127 - (_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(high128, _mm_set1_epi16(127)))) & 127);
  std::uint64_t named[2] = {LaneRange(first, last), N > 64 ? LaneRange(first - 64, last - 64) : 0};
  const std::uint16_t* base = src + (vmin * WarpSourcePitch + umin);
  __m512i window[N / 32];
  for (auto& r : window) r = _mm512_setzero_si512();
#pragma GCC unroll 16
  for (int j = 0; j < N / S; ++j) {
    const int reg = j * S / 32, lane = j * S % 32;
    const auto lanes = static_cast<__mmask32>((named[reg / 2] >> (32 * (reg % 2))) & ((std::uint64_t{1} << S) - 1)
                                              << lane);
    // Lanes below `lane` are masked off, so the address before them is never read.
    window[reg] = _mm512_mask_loadu_epi16(window[reg], lanes, base + j * WarpSourcePitch - lane);
  }
  for (int p = 0; p < Pairs; ++p) {
    __m512i pixels = _mm512_permutex2var_epi16(window[0], index[p], window[1]);
    if constexpr (N > 64) {
      const __m512i upper = _mm512_permutex2var_epi16(window[2], index[p], window[3]);
      pixels = _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index[p], _mm512_set1_epi16(64)), pixels, upper);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * p * ScreenWidth), _mm512_castsi512_si256(pixels));
    if (G > 1)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (2 * p + 1) * ScreenWidth),
                          _mm512_extracti64x4_epi64(pixels, 1));
  }
}

// Rows r .. r + G - 1 through one window if their samples fit one; false leaves
// them to the caller.
template <int G>
VYR_LANES512_TARGET inline bool TryWindow(std::uint16_t* out, const std::uint16_t* src, const SpanRow* w) {
  std::int32_t umin = w[0].uLow, umax = w[0].uHigh, vmin = w[0].vLow, vmax = w[0].vHigh;
  for (int k = 1; k < G; ++k) {
    umin = std::min(umin, w[k].uLow), umax = std::max(umax, w[k].uHigh);
    vmin = std::min(vmin, w[k].vLow), vmax = std::max(vmax, w[k].vHigh);
  }
  const std::uint32_t width = static_cast<std::uint32_t>(umax - umin), height = static_cast<std::uint32_t>(vmax - vmin);
  if (width < 8 && height < 8)
    WindowRows<G, 8, 64>(out, src, w, umin, vmin);
  else if (width < 16 && height < 4)
    WindowRows<G, 16, 64>(out, src, w, umin, vmin);
  else if (width < 32 && height < 2)
    WindowRows<G, 32, 64>(out, src, w, umin, vmin);
  else if (width < 16 && height < 8)
    WindowRows<G, 16, 128>(out, src, w, umin, vmin);
  else if (width < 32 && height < 4)
    WindowRows<G, 32, 128>(out, src, w, umin, vmin);
  else if (width < 8 && height < 16)
    WindowRows<G, 8, 128>(out, src, w, umin, vmin);
  else
    return false;
  return true;
}

VYR_LANES512_TARGET void WarpBlock512(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x,
                                      std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB,
                                      std::int32_t vB, std::int32_t uC, std::int32_t vC, std::int32_t uD,
                                      std::int32_t vD) {
  SpanRow span[WarpBlockSize];
  std::int32_t Lu = uA << 8, Lv = vA << 8, Ru = uB << 8, Rv = vB << 8;
  const std::int32_t dLu = ((uC - uA) << 8) / WarpBlockSize, dLv = ((vC - vA) << 8) / WarpBlockSize;
  const std::int32_t dRu = ((uD - uB) << 8) / WarpBlockSize, dRv = ((vD - vB) << 8) / WarpBlockSize;
  for (std::int32_t r = 0; r < rows; ++r) {
    SpanRow& s = span[r];
    s.uL = Lu >> 8, s.vL = Lv >> 8;
    s.du = (Ru >> 8) - s.uL, s.dv = (Rv >> 8) - s.vL;
    Lu += dLu, Lv += dLv, Ru += dRu, Rv += dRv;
    const std::int32_t uLast = (15 * s.du) >> 4, vLast = (15 * s.dv) >> 4;
    s.uLow = s.uL + std::min(uLast, 0), s.uHigh = s.uL + std::max(uLast, 0);
    s.vLow = s.vL + std::min(vLast, 0), s.vHigh = s.vL + std::max(vLast, 0);
  }
  std::uint16_t* out = dst + y * ScreenWidth + x;
  std::int32_t r = 0;
  while (r < rows) {
    std::uint16_t* o = out + r * ScreenWidth;
    if (r + 4 <= rows && TryWindow<4>(o, src, span + r)) {
      r += 4;
    } else if (r + 2 <= rows && TryWindow<2>(o, src, span + r)) {
      r += 2;
    } else {
      if (!TryWindow<1>(o, src, span + r))
        WideRow(o, src, WarpRow{span[r].uL, span[r].vL, span[r].du * 16, span[r].dv * 16});
      r += 1;
    }
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

void WarpBlockPlain(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x,
                    std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB,
                    std::int32_t uC, std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  WalkBlock(dst, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD,
            [src](std::uint16_t* out, const WarpRow& w) { CarryRow(out, src, w); });
}

void WarpBlock(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x, std::int32_t y,
               std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
               std::int32_t vC, std::int32_t uD, std::int32_t vD) {
#if defined(VYR_LANES512) && defined(__SSE2__)
  if (Lanes512Present) {
    WarpBlock512(dst, src, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
    return;
  }
#endif
#if defined(__SSE2__)
  WalkBlock(dst, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD,
            [src](std::uint16_t* out, const WarpRow& w) { WideRow(out, src, w); });
#else
  WarpBlockPlain(dst, src, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
#endif
}
