#include "gfx/sprite.h"

#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "gfx/colour_tables.h"

#include "platform/lanes.h"

#if defined(VYR_X86)
#include <emmintrin.h>
#endif
#if defined(VYR_X86)
#include <immintrin.h>
#endif

namespace {

#if defined(VYR_X86)
// Sixteen pixels a step; returns how many it handled.
VYR_LANES256_TARGET std::int32_t CopyKeyedRow256(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  std::int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    // Where the source is 0 the destination shows through.
    __m256i keep = _mm256_and_si256(_mm256_cmpeq_epi16(src, zero), old);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_or_si256(src, keep));
  }
  return i;
}
#endif

}  // namespace

void CopyKeyedRowPlain(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    if (s[i]) d[i] = s[i];
}

void CopyKeyedRow(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
  std::int32_t i = 0;
#if defined(VYR_X86)
  if (Cpu.lanes256) i = CopyKeyedRow256(d, s, n);
#endif
#if defined(VYR_X86)
  const __m128i zero = _mm_setzero_si128();
  for (; Cpu.lanes128 && i + 8 <= n; i += 8) {
    __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    // Where the source is 0 the destination shows through.
    __m128i keep = _mm_and_si128(_mm_cmpeq_epi16(src, zero), old);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(src, keep));
  }
#endif
  CopyKeyedRowPlain(d + i, s + i, n - i);
}

void AddKeyedRowPlain(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    if (s[i]) d[i] = SaturatingAdd(s[i], d[i]);
}

#if defined(VYR_X86)
VYR_LANES512_QUIET_BEGIN
namespace {

// Thirty-two pixels a step, the last step masked to the row. The average's
// channels come out of one unsigned rounding average, since both halves have
// their low bits cleared (their sum is even); AddTable's doubling and clamping
// is then done per channel, as InitColourTables builds it.
VYR_LANES512_TARGET void AddKeyedRow512(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
  const __m512i low = _mm512_set1_epi16(static_cast<short>(0xF7DE));
  const __m512i five = _mm512_set1_epi16(31), six = _mm512_set1_epi16(63);
  for (std::int32_t i = 0; i < n; i += 32) {
    const __mmask32 row = n - i >= 32 ? ~__mmask32{0} : (__mmask32{1} << (n - i)) - 1;
    const __m512i src = _mm512_maskz_loadu_epi16(row, s + i);
    const __m512i old = _mm512_maskz_loadu_epi16(row, d + i);
    const __m512i average = _mm512_avg_epu16(_mm512_and_si512(src, low), _mm512_and_si512(old, low));
    const __m512i red = _mm512_min_epu16(_mm512_slli_epi16(_mm512_srli_epi16(average, 11), 1), five);
    const __m512i green =
        _mm512_min_epu16(_mm512_slli_epi16(_mm512_and_si512(_mm512_srli_epi16(average, 5), six), 1), six);
    const __m512i blue = _mm512_min_epu16(_mm512_slli_epi16(_mm512_and_si512(average, five), 1), five);
    const __m512i sum = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(red, 11), _mm512_slli_epi16(green, 5)), blue);
    // Black source pixels leave the frame alone.
    _mm512_mask_storeu_epi16(d + i, row & _mm512_test_epi16_mask(src, src), sum);
  }
}

}  // namespace
VYR_LANES512_QUIET_END
#endif

void AddKeyedRow(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
#if defined(VYR_X86)
  if (Cpu.lanes512) {
    AddKeyedRow512(d, s, n);
    return;
  }
#endif
  AddKeyedRowPlain(d, s, n);
}

namespace {

void DrawUnscaled(std::uint16_t* dst, std::int32_t x, std::int32_t y, const Image16& image, std::int32_t mode) {
  std::int32_t w = image.width, h = image.height;
  std::int32_t left = x - w / 2, top = y - h / 2;
  if (left + w < 0 || left >= ScreenWidth || top + h < 0 || top >= ScreenHeight) return;
  const std::uint16_t* src = image.pixels;
  if (top < 0) {
    src += -top * image.width;
    h += top;
    top = 0;
  }
  if (top + h >= ScreenHeight) h = ScreenHeight - top;
  if (left < 0) {
    src += -left;
    w += left;
    left = 0;
  }
  if (left + w >= ScreenWidth) w = ScreenWidth - left;
  if (w <= 0 || h <= 0) return;
  std::uint16_t* out = dst + top * ScreenWidth + left;
  for (std::int32_t r = 0; r < h; ++r, src += image.width, out += ScreenWidth) {
    if (mode == 2)
      CopyKeyedRow(out, src, w);
    else
      AddKeyedRow(out, src, w);
  }
}

// Where a picture scaled by sx% x sy% and centred on (x, y) lands, clipped to
// the screen, and where in the picture its first visible pixel samples (8.8).
struct ScaledPlacement {
  std::int32_t left, right, top, bottom;
  std::int32_t du, dv, uStart, vStart;
};

bool PlaceScaled(std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy, const Image16& image,
                 ScaledPlacement& p) {
  std::int32_t w = image.width, h = image.height;
  std::int32_t left = x - (sx * w) / 200, right = left + (sx * w) / 100;
  std::int32_t top = y - (sy * h) / 200, bottom = top + (sy * h) / 100;
  if (right < 0 || left >= ScreenWidth || bottom < 0 || top >= ScreenHeight || left >= right || top >= bottom)
    return false;
  // From the unclipped size, so clipping never changes the scale.
  std::int32_t du = (w << 8) / (right - left), dv = (h << 8) / (bottom - top);
  std::int32_t uStart = 0, vStart = 0;
  if (left < 0) {
    uStart = -left * du;
    left = 0;
  }
  if (right > ScreenWidth) right = ScreenWidth;
  if (top < 0) {
    vStart = -top * dv;
    top = 0;
  }
  if (bottom > ScreenHeight) bottom = ScreenHeight;
  if (left >= right || top >= bottom) return false;
  p = {left, right, top, bottom, du, dv, uStart, vStart};
  return true;
}

// One scaled row: out[i] := src[column of i], or only where that is not 0.
template <bool Keyed>
void ScaledRow(std::uint16_t* out, const std::uint16_t* src, const ScaledPlacement& p) {
  const std::int32_t whole = p.du >> 8;
  const std::uint32_t fraction = static_cast<std::uint32_t>(p.du) & 255;
  const std::int32_t n = p.right - p.left;
  std::int32_t column = p.uStart >> 8;
  if (whole == 1 && fraction == 0) {
    // Unit step: the keyed copy itself.
    if (Keyed)
      CopyKeyedRow(out, src + column, n);
    else
      std::memcpy(out, src + column, static_cast<std::size_t>(n) * 2);
    return;
  }
  std::uint32_t accumulator = static_cast<std::uint32_t>(p.uStart) & 255;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!Keyed || src[column]) out[i] = src[column];
    accumulator += fraction;
    column += whole + static_cast<std::int32_t>(accumulator >> 8);
    accumulator &= 255;
  }
}

void DrawScaled(std::uint16_t* dst, std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy,
                const Image16& image) {
  ScaledPlacement p;
  if (!PlaceScaled(x, y, sx, sy, image, p)) return;
  std::int32_t v = p.vStart;
  for (std::int32_t row = p.top; row < p.bottom; ++row, v += p.dv)
    ScaledRow<true>(dst + row * ScreenWidth + p.left, image.pixels + (v >> 8) * image.width, p);
}

#if defined(VYR_X86)
VYR_LANES512_QUIET_BEGIN
// Every row of a scaled picture takes the same columns, (uStart + i du) >> 8.
// Where du <= 512, 32 neighbouring pixels take theirs from 64 pixels of the
// source row (16 of them where du <= 1024), so each run of them comes out of
// two loads and one permute, the lane indexes worked out once for all rows. A
// window is moved back inside the row where it would stick out past its end.
constexpr std::int32_t ScaledRunLimit = 40;

struct ScaledRuns {
  std::int32_t count = 0, length = 0;
  std::int32_t left[ScaledRunLimit];
  alignas(64) std::uint16_t index[ScaledRunLimit][32];
};

// False where the steps are too long, the rows too wide or the picture too
// narrow for the windows, or the rows are plain copies (du = 256).
bool PlanScaledRuns(const ScaledPlacement& p, std::int32_t width, ScaledRuns& runs) {
  const std::int32_t n = p.right - p.left;
  runs.length = p.du <= 512 ? 32 : 16;
  runs.count = (n + runs.length - 1) / runs.length;
  if (p.du > 1024 || p.du == 256 || width < 64 || runs.count > ScaledRunLimit) return false;
  for (std::int32_t k = 0; k < runs.count; ++k) {
    const std::int32_t first = runs.length * k, last = std::min(first + runs.length - 1, n - 1);
    const std::int32_t left = std::min((p.uStart + first * p.du) >> 8, width - 64);
    runs.left[k] = left;
    for (std::int32_t i = 0; i < 32; ++i)
      runs.index[k][i] = static_cast<std::uint16_t>(((p.uStart + std::min(first + i, last) * p.du) >> 8) - left);
  }
  return true;
}

VYR_LANES512_TARGET void ScaledRow512(std::uint16_t* out, const std::uint16_t* src, const ScaledRuns& runs,
                                      std::int32_t n) {
  const __mmask32 whole = runs.length == 32 ? ~__mmask32{0} : __mmask32{0xFFFF};
  for (std::int32_t k = 0; k < runs.count; ++k, out += runs.length, n -= runs.length) {
    const std::uint16_t* at = src + runs.left[k];
    const __m512i pixels = _mm512_permutex2var_epi16(_mm512_loadu_si512(at), _mm512_load_si512(runs.index[k]),
                                                     _mm512_loadu_si512(at + 32));
    _mm512_mask_storeu_epi16(out, n >= runs.length ? whole : static_cast<__mmask32>((1u << n) - 1), pixels);
  }
}
VYR_LANES512_QUIET_END
#endif

}  // namespace

// Onto black, a transparent pixel is a black one: each row is written once,
// its scaled part copied unkeyed and the rest cleared.
void DrawScaledOnBlack(std::uint16_t* dst, std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy,
                       const Image16& image) {
  const Image16 picture = image;
  ScaledPlacement p;
  if (!PlaceScaled(x, y, sx, sy, picture, p)) p = {0, 0, ScreenHeight, ScreenHeight, 0, 0, 0, 0};
  const std::size_t width = static_cast<std::size_t>(ScreenWidth);
  if (p.top > 0) std::memset(dst, 0, width * static_cast<std::size_t>(p.top) * 2);
#if defined(VYR_X86)
  ScaledRuns runs;
  const bool wide = Cpu.lanes512 && PlanScaledRuns(p, picture.width, runs);
#endif
  std::int32_t v = p.vStart;
  for (std::int32_t row = p.top; row < p.bottom; ++row, v += p.dv) {
    std::uint16_t* out = dst + row * ScreenWidth;
    std::memset(out, 0, static_cast<std::size_t>(p.left) * 2);
    const std::uint16_t* source = picture.pixels + (v >> 8) * picture.width;
#if defined(VYR_X86)
    if (wide)
      ScaledRow512(out + p.left, source, runs, p.right - p.left);
    else
#endif
      ScaledRow<false>(out + p.left, source, p);
    std::memset(out + p.right, 0, static_cast<std::size_t>(ScreenWidth - p.right) * 2);
  }
  if (p.bottom < ScreenHeight)
    std::memset(dst + p.bottom * ScreenWidth, 0, width * static_cast<std::size_t>(ScreenHeight - p.bottom) * 2);
}

void DrawSprite(std::uint16_t* dst, std::int32_t x, std::int32_t y, std::int32_t a, std::int32_t b,
                const Image16& image, std::int32_t mode) {
  const Image16 picture = image;
  if (mode == 7)
    DrawScaled(dst, x, y, a, b, picture);
  else
    DrawUnscaled(dst, x, y, picture, mode);
}
