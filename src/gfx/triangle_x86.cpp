// The triangle's row set-up for 512-bit registers, sixteen rows at once.
#include "display/display.h"
#include "gfx/lanes_divide.h"
#include "gfx/triangle_rows.h"
#include "platform/lanes.h"

#if defined(VYR_X86)
#include <immintrin.h>

VYR_LANES512_QUIET_BEGIN
namespace {

static_assert(sizeof(SpanStart) == 6 * sizeof(std::int32_t));

// Where output word w of the sixteen SpanStarts comes from: field w % 6 of
// span w / 6, i.e. lane w / 6 of field vector w % 6. Each output vector takes
// its words from the pairs (u, v), (c, du) and (dv, dc) by two-source
// permutes, then picks between the three by field.
struct SpanTranspose {
  std::int32_t pick[6][RowsPerSetUp];  // lane (+16 for the pair's second vector)
  std::uint16_t pair[6][3];            // per pair, the output lanes it fills
};
constexpr SpanTranspose MakeSpanTranspose() {
  SpanTranspose t{};
  for (int out = 0; out < 6; ++out)
    for (int l = 0; l < RowsPerSetUp; ++l) {
      const int word = out * RowsPerSetUp + l, field = word % 6, span = word / 6;
      t.pick[out][l] = span + (field % 2) * RowsPerSetUp;
      t.pair[out][field / 2] = static_cast<std::uint16_t>(t.pair[out][field / 2] | 1u << l);
    }
  return t;
}
constexpr SpanTranspose SpanOrder = MakeSpanTranspose();

VYR_LANES512_TARGET inline void StoreSpans(SpanStart* out, __m512i u, __m512i v, __m512i c, __m512i du, __m512i dv,
                                           __m512i dc) {
  for (int o = 0; o < 6; ++o) {
    const __m512i pick = _mm512_loadu_si512(SpanOrder.pick[o]);
    const __m512i first = _mm512_permutex2var_epi32(u, pick, v);
    const __m512i second = _mm512_permutex2var_epi32(c, pick, du);
    const __m512i third = _mm512_permutex2var_epi32(dv, pick, dc);
    const __m512i word = _mm512_mask_blend_epi32(SpanOrder.pair[o][2],
                                                 _mm512_mask_blend_epi32(SpanOrder.pair[o][1], first, second), third);
    _mm512_store_si512(reinterpret_cast<std::int32_t*>(out) + o * RowsPerSetUp, word);
  }
}

// One carried value of sixteen rows: at the span's left end, and its step,
// SpanStep's truncating quotient (width is at least 1).
VYR_LANES512_TARGET inline void SpanSide(const std::int32_t* a, const std::int32_t* b, __mmask16 lanes,
                                         __mmask16 swapped, __m512i width, __m512i& at, __m512i& step) {
  const __m512i va = _mm512_maskz_loadu_epi32(lanes, a), vb = _mm512_maskz_loadu_epi32(lanes, b);
  const __m512i from = _mm512_mask_blend_epi32(swapped, va, vb), to = _mm512_mask_blend_epi32(swapped, vb, va);
  at = _mm512_slli_epi32(from, 8);
  step = QuotientLanes(_mm512_slli_epi32(_mm512_sub_epi32(to, from), 8), width);
}
}  // namespace

template <Carried What>
VYR_LANES512_TARGET void SetUpRows512(RowSpans& out, const EdgeSide& a, const EdgeSide& b, std::int32_t first,
                                      std::int32_t rows) {
  constexpr bool texture = What != Carried::None, light = What == Carried::TextureAndLight;
  const __mmask16 lanes = static_cast<__mmask16>((1u << rows) - 1);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i xa = _mm512_maskz_loadu_epi32(lanes, a.x + first);
  const __m512i xb = _mm512_maskz_loadu_epi32(lanes, b.x + first);
  __mmask16 drawn = _mm512_mask_cmpneq_epi32_mask(lanes, xa, xb);
  const __mmask16 swapped = _mm512_cmpgt_epi32_mask(xa, xb);
  __m512i left = _mm512_min_epi32(xa, xb), right = _mm512_max_epi32(xa, xb);
  // Rows with nothing to draw divide by 1; their spans are not used.
  const __m512i width = _mm512_mask_blend_epi32(drawn, _mm512_set1_epi32(1), _mm512_sub_epi32(right, left));
  __m512i u = zero, v = zero, c = zero, du = zero, dv = zero, dc = zero;
  if constexpr (texture) {
    SpanSide(a.u + first, b.u + first, lanes, swapped, width, u, du);
    SpanSide(a.v + first, b.v + first, lanes, swapped, width, v, dv);
  }
  if constexpr (light) SpanSide(a.c + first, b.c + first, lanes, swapped, width, c, dc);
  // The pixels left of the screen are walked over.
  const __mmask16 clipped = _mm512_cmplt_epi32_mask(left, zero);
  drawn &= ~_mm512_cmplt_epi32_mask(right, zero);
  const __m512i hidden = _mm512_maskz_sub_epi32(clipped, zero, left);
  u = _mm512_add_epi32(u, _mm512_mullo_epi32(du, hidden));
  v = _mm512_add_epi32(v, _mm512_mullo_epi32(dv, hidden));
  c = _mm512_add_epi32(c, _mm512_mullo_epi32(dc, hidden));
  left = _mm512_max_epi32(left, zero);
  const __m512i screenWidth = _mm512_set1_epi32(ScreenWidth);
  drawn &= _mm512_cmplt_epi32_mask(left, screenWidth);
  right = _mm512_min_epi32(right, screenWidth);
  _mm512_store_si512(out.start, left);
  _mm512_store_si512(out.count, _mm512_maskz_sub_epi32(drawn, right, left));
  StoreSpans(out.span, u, v, c, du, dv, dc);
}

template void SetUpRows512<Carried::None>(RowSpans&, const EdgeSide&, const EdgeSide&, std::int32_t, std::int32_t);
template void SetUpRows512<Carried::Texture>(RowSpans&, const EdgeSide&, const EdgeSide&, std::int32_t, std::int32_t);
template void SetUpRows512<Carried::TextureAndLight>(RowSpans&, const EdgeSide&, const EdgeSide&, std::int32_t,
                                                     std::int32_t);

VYR_LANES512_QUIET_END
#endif
