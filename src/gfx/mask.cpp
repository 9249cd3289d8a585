#include "gfx/mask.h"

#include "gfx/colour_tables.h"
#include "gfx/lane_kernels.h"
#include "gfx/mask_x86.h"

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

void MaskFill(std::uint16_t* dst, const Mask8 mask, std::uint16_t colour, std::int32_t threshold, std::uint32_t bytes) {
  const std::uint32_t pixels = bytes / 2;
  std::uint32_t k = 0;
#if defined(VYR_X86)
  if (Cpu.lanes256) k = LaneKernels<32>::MaskFill(dst, mask, colour, Limit(threshold), k, pixels);
  if (Cpu.lanes128) k = LaneKernels<16>::MaskFill(dst, mask, colour, Limit(threshold), k, pixels);
#endif
  MaskFillPlain(dst + k, mask + k, colour, threshold, (pixels - k) * 2);
}

void RampBoxFilter(std::uint16_t* dst, const std::uint8_t* src, std::int32_t n, std::uint32_t pixels) {
#if defined(VYR_X86)
  if (Cpu.lanes512 && n > 0 && n <= 16 && pixels > 0) {
    const std::uint32_t done = RampBoxFilter512(dst, src, static_cast<std::uint32_t>(n), pixels);
    if (done < pixels) RampBoxFilterPlain(dst + done, src + done, n, pixels - done);
    return;
  }
#endif
  RampBoxFilterPlain(dst, src, n, pixels);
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
