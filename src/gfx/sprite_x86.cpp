// The sprites' kernels for 512-bit registers.
#include "gfx/sprite_x86.h"

#include <algorithm>

#include "platform/lanes.h"

#if defined(VYR_X86)
#include <immintrin.h>

VYR_LANES512_QUIET_BEGIN

// The average's channels come out of one unsigned rounding average, since
// both halves have their low bits cleared (their sum is even); AddTable's
// doubling and clamping is then done per channel, as InitColourTables builds
// it.
VYR_LANES512_TARGET void AddKeyedRow512(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
  // 0xF7DE clears the low bit of each 5-6-5 channel (bits 0, 5 and 11), so halving pushes no bit
  // into the channel below. Red 21 and 18 become 20 and 18, average 19, double to 38 and clamp to
  // 31.
  const __m512i low = _mm512_set1_epi16(static_cast<short>(0xF7DE));
  const __m512i five = _mm512_set1_epi16(31), six = _mm512_set1_epi16(63);
  for (std::int32_t i = 0; i < n; i += 32) {
    // The full mask is a case of its own because a shift by 32 is undefined. With n = 40 the
    // second step has mask 0xFF, and pixels outside it are neither read nor written.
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

bool PlanScaledRuns(const ScaledPlacement& p, std::int32_t width, ScaledRuns& runs) {
  const std::int32_t n = p.right - p.left;
  // At du = 512 the last of 32 samples lies 62 columns past the first, at du = 1024 the last of 16
  // lies 60 past it, so either run fits 64 source pixels.
  runs.length = p.du <= 512 ? 32 : 16;
  runs.count = (n + runs.length - 1) / runs.length;
  // Tested before the loop, since a width under 64 would make left negative and more than 40 runs
  // would overrun the arrays.
  if (p.du > 1024 || p.du == 256 || width < 64 || runs.count > ScaledRunLimit) return false;
  for (std::int32_t k = 0; k < runs.count; ++k) {
    const std::int32_t first = runs.length * k, last = std::min(first + runs.length - 1, n - 1);
    // In a 100-pixel row, a run whose first sample is column 50 gets left = 36 and first index 14.
    const std::int32_t left = std::min((p.uStart + first * p.du) >> 8, width - 64);
    runs.left[k] = left;
    // Entries past the run or the row's end repeat the last sample, so they name no pixel outside
    // the window.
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
    // Index bit 5 picks the load: 0 to 31 come from at, 32 to 63 from at + 32.
    const __m512i pixels = _mm512_permutex2var_epi16(_mm512_loadu_si512(at), _mm512_load_si512(runs.index[k]),
                                                     _mm512_loadu_si512(at + 32));
    // n counts the pixels still to write and must start as the right - left that was planned,
    // which leaves the last run at least one.
    _mm512_mask_storeu_epi16(out, n >= runs.length ? whole : static_cast<__mmask32>((1u << n) - 1), pixels);
  }
}

VYR_LANES512_QUIET_END
#endif
