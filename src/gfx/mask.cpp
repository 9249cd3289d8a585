#include "gfx/mask.h"

#include "gfx/colour_tables.h"
#include "gfx/lane_kernels.h"
#include "gfx/mask_x86.h"
#include "platform/cpu_choice.h"

namespace {

std::uint8_t Limit(std::int32_t threshold) {
  std::uint32_t t = static_cast<std::uint32_t>(threshold);
  return static_cast<std::uint8_t>(t > 255 ? 255 : t);
}

}  // namespace

void MaskFillPlain(std::uint16_t* dst, const Mask8 mask, std::uint16_t colour, std::int32_t threshold,
                   std::uint32_t bytes) {
  const std::uint8_t t = Limit(threshold);
  for (std::uint32_t k = 0; k < bytes / 2; ++k)
    if (mask[k] <= t) dst[k] = colour;
}

namespace {

// Bytes at a step, the rest by the plain rule.
template <int Bytes>
void MaskFillLanes(std::uint16_t* dst, const Mask8 mask, std::uint16_t colour, std::int32_t threshold,
                   std::uint32_t bytes) {
  const std::uint32_t k = LaneKernels<Bytes>::MaskFill(dst, mask, colour, Limit(threshold), 0, bytes / 2);
  MaskFillPlain(dst + k, mask + k, colour, threshold, bytes - 2 * k);
}

CpuChoice<void(std::uint16_t*, const Mask8, std::uint16_t, std::int32_t, std::uint32_t)> MaskFillChoice(
    []([[maybe_unused]] const CpuFeatures& f) {
#if defined(VYR_LANES256)
      if (f.lanes256) return MaskFillLanes<32>;
#endif
#if defined(VYR_LANES128)
      if (f.lanes128) return MaskFillLanes<16>;
#endif
      return MaskFillPlain;
    });

}  // namespace

void MaskFill(std::uint16_t* dst, const Mask8 mask, std::uint16_t colour, std::int32_t threshold, std::uint32_t bytes) {
  MaskFillChoice(dst, mask, colour, threshold, bytes);
}

namespace {

#if defined(VYR_X86)
// Windows up to 16 sixteen pixels a step, the rest by the plain rule.
void RampBoxFilterWide(std::uint16_t* dst, const std::uint8_t* src, std::int32_t n, std::uint32_t pixels) {
  if (n <= 0 || n > 16 || pixels == 0) return RampBoxFilterPlain(dst, src, n, pixels);
  const std::uint32_t done = RampBoxFilter512(dst, src, static_cast<std::uint32_t>(n), pixels);
  if (done < pixels) RampBoxFilterPlain(dst + done, src + done, n, pixels - done);
}
#endif

CpuChoice<void(std::uint16_t*, const std::uint8_t*, std::int32_t, std::uint32_t)> RampBoxChoice(
    []([[maybe_unused]] const CpuFeatures& f) {
#if defined(VYR_X86)
      if (f.lanes512) return RampBoxFilterWide;
#endif
      return RampBoxFilterPlain;
    });

}  // namespace

void RampBoxFilter(std::uint16_t* dst, const std::uint8_t* src, std::int32_t n, std::uint32_t pixels) {
  RampBoxChoice(dst, src, n, pixels);
}

void RampBoxFilterPlain(std::uint16_t* dst, const std::uint8_t* src, std::int32_t n, std::uint32_t pixels) {
  if (n <= 0 || pixels == 0) return;
  const std::uint32_t window = static_cast<std::uint32_t>(n);
  // For the short windows the scenes use, over more pixels than there are
  // sums (not the few the wide form leaves over), the colour of every possible
  // sum is made once, so no pixel waits for a division.
  constexpr std::uint32_t TableWindows = 16;
  const bool tabled = window <= TableWindows && pixels > 255 * window;
  std::uint16_t colourOfSum[255 * TableWindows + 1];
  if (tabled)
    for (std::uint32_t sum = 0; sum <= 255 * window; ++sum) colourOfSum[sum] = RampTable[sum / window];
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < window; ++i) sum += src[i];
  // The window slides: add the byte entering it, drop the one leaving it.
  for (std::uint32_t k = 0;; ++k) {
    dst[k] = tabled ? colourOfSum[sum] : RampTable[sum / window];
    if (k + 1 == pixels) break;
    sum += src[k + window];
    sum -= src[k];
  }
}
