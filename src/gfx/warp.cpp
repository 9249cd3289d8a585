#include "gfx/warp.h"

#include <cstring>

#include "display/display.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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
#if defined(__SSE2__)
  WalkBlock(dst, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD,
            [src](std::uint16_t* out, const WarpRow& w) { WideRow(out, src, w); });
#else
  WarpBlockPlain(dst, src, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
#endif
}
