#include "gfx/blend.h"

#include <cstring>

#include "gfx/lane_kernels.h"
#include "platform/cpu.h"
#include "platform/cpu_choice.h"

namespace {

// The one rule, per channel: ca + floor((cb - ca) x amount / 256), which moves
// one way as the amount does, so a fade never steps back.
std::int32_t PlainChannel(std::int32_t ca, std::int32_t cb, std::int32_t amount) {
  return ca + (((cb - ca) * amount) >> 8);
}

std::uint16_t PlainPixel(std::int32_t pa, std::int32_t pb, std::int32_t amount) {
  std::int32_t red = PlainChannel(pa >> 11, pb >> 11, amount);
  std::int32_t green = PlainChannel((pa >> 5) & 63, (pb >> 5) & 63, amount);
  std::int32_t blue = PlainChannel(pa & 31, pb & 31, amount);
  return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
}

// Whole 8-byte groups of four pixels, as the wide registers take them, Bytes
// at a step (none: 0); the pixels past the last register are finished by the
// same rule one at a time.
template <bool White, int Bytes>
void LaneRule(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
              std::uint32_t bytes) {
  const std::uint32_t pixels = bytes / 8 * 4;
  std::uint32_t k = 0;
#if defined(VYR_LANES128)
  if constexpr (Bytes != 0)
    k = White ? LaneKernels<Bytes>::BlendWhite(dst, a, amount, k, pixels)
              : LaneKernels<Bytes>::Blend(dst, a, b, amount, k, pixels);
#endif
  for (; k < pixels; ++k) dst[k] = PlainPixel(a[k], White ? 0xFFFF : b[k], amount);
}

template <bool White>
void PlainPixels(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                 std::uint32_t bytes) {
  for (std::uint32_t k = 0; k < bytes / 2; ++k) dst[k] = PlainPixel(a[k], White ? 0xFFFF : b[k], amount);
}

using BlendForm = void (*)(std::uint16_t*, const std::uint16_t*, const std::uint16_t*, std::int32_t, std::uint32_t);

// The lane rule on the widest registers the paths take.
template <bool White>
BlendForm LaneRuleFor([[maybe_unused]] const CpuFeatures& f) {
#if defined(VYR_LANES256)
  if (f.lanes256) return LaneRule<White, 32>;
#endif
#if defined(VYR_LANES128)
  if (f.lanes128) return LaneRule<White, 16>;
#endif
  return LaneRule<White, 0>;
}

// The show's rule: the lane rule where the wide registers are, else the plain.
template <bool White>
BlendForm RuleFor(const CpuFeatures& f) {
  return f.mmx ? LaneRuleFor<White>(f) : PlainPixels<White>;
}

using BlendChoice =
    CpuChoice<void(std::uint16_t*, const std::uint16_t*, const std::uint16_t*, std::int32_t, std::uint32_t)>;
BlendChoice LaneRuleChoice(LaneRuleFor<false>);
BlendChoice FramesChoice(RuleFor<false>);
BlendChoice WhiteChoice(RuleFor<true>);

}  // namespace

void BlendFramesLanes(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t bytes) {
  LaneRuleChoice(dst, a, b, amount, bytes);
}

void BlendFramesPlain(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t bytes) {
  PlainPixels<false>(dst, a, b, amount, bytes);
}

namespace {

// Amounts at or past the ends are copies; White: b is all FFFFh and not read.
template <bool White>
void Blend(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
           std::uint32_t bytes) {
  if (amount <= 0) {
    if (a != dst) FastCopy(a, dst, bytes);
  } else if (amount >= 255) {
    if constexpr (White)
      std::memset(dst, 0xFF, bytes);
    else if (b != dst)
      FastCopy(b, dst, bytes);
  } else {
    (White ? WhiteChoice : FramesChoice)(dst, a, b, amount, bytes);
  }
}

}  // namespace

void BlendFrames(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                 std::uint32_t bytes) {
  Blend<false>(dst, a, b, amount, bytes);
}

void BlendTowardsWhite(std::uint16_t* dst, const std::uint16_t* a, std::int32_t amount, std::uint32_t bytes) {
  Blend<true>(dst, a, nullptr, amount, bytes);
}
