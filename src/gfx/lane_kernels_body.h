// The bodies of LaneKernels, read only by lanes128.cpp and lanes256.cpp, each
// of which compiles them at its width.
#pragma once
#include <cstdint>

#include "gfx/lane_kernels.h"
#include "gfx/lane_vectors.h"

#if defined(VYR_LANES128)
namespace {

// The plain rule, ca + ((cb - ca) x amount >> 8) per channel, the shift an
// arithmetic one, so every fade moves one way. The difference of two channels
// (at most 63 either way) times the amount (at most 254) fits a signed 16-bit
// lane. Each channel's result lies within its range, so the pixel is the sum
// a + (red step << 11) + (green step << 5) + blue step, taken modulo 65 536,
// with no carry between channels to undo.
template <int Bytes, bool White>
[[gnu::always_inline]] inline std::uint32_t BlendRegisters(std::uint16_t* dst, const std::uint16_t* a,
                                                           const std::uint16_t* b, std::int32_t amount,
                                                           std::uint32_t from, std::uint32_t pixels) {
  using Pixels = typename LaneVectors<Bytes>::Pixels;
  using Signed = typename LaneVectors<Bytes>::Signed;
  const Signed amounts = Signed{} + static_cast<std::int16_t>(amount);
  std::uint32_t k = from;
  // Both sources are read before the register is written, so dst may be a or b.
  for (; k + LaneVectors<Bytes>::pixels <= pixels; k += LaneVectors<Bytes>::pixels) {
    const Pixels pa = LoadLanes<Pixels>(a + k);
    const Pixels pb = White ? ~Pixels{} : LoadLanes<Pixels>(b + k);
    const auto step = [&](Pixels ca, Pixels cb) {
      return reinterpret_cast<Pixels>((reinterpret_cast<Signed>(cb - ca) * amounts) >> 8);
    };
    const Pixels red = step(pa >> 11, pb >> 11);
    const Pixels green = step((pa >> 5) & 63, (pb >> 5) & 63);
    const Pixels blue = step(pa & 31, pb & 31);
    StoreLanes(dst + k, pa + (red << 11) + (green << 5) + blue);
  }
  return k;
}

}  // namespace

template <int Bytes>
std::uint32_t LaneKernels<Bytes>::Blend(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b,
                                        std::int32_t amount, std::uint32_t from, std::uint32_t pixels) {
  return BlendRegisters<Bytes, false>(dst, a, b, amount, from, pixels);
}

template <int Bytes>
std::uint32_t LaneKernels<Bytes>::BlendWhite(std::uint16_t* dst, const std::uint16_t* a, std::int32_t amount,
                                             std::uint32_t from, std::uint32_t pixels) {
  return BlendRegisters<Bytes, true>(dst, a, nullptr, amount, from, pixels);
}

template <int Bytes>
std::int32_t LaneKernels<Bytes>::CopyKeyed(std::uint16_t* d, const std::uint16_t* s, std::int32_t from,
                                           std::int32_t n) {
  using Pixels = typename LaneVectors<Bytes>::Pixels;
  constexpr std::int32_t Step = LaneVectors<Bytes>::pixels;
  std::int32_t i = from;
  for (; i + Step <= n; i += Step) {
    const Pixels src = LoadLanes<Pixels>(s + i), old = LoadLanes<Pixels>(d + i);
    // Where the source is 0 the destination shows through.
    StoreLanes(d + i, src | (old & reinterpret_cast<Pixels>(src == 0)));
  }
  return i;
}

template <int Bytes>
std::uint32_t LaneKernels<Bytes>::MaskFill(std::uint16_t* dst, const std::uint8_t* mask, std::uint16_t colour,
                                           std::uint8_t limit, std::uint32_t from, std::uint32_t pixels) {
  using Pixels = typename LaneVectors<Bytes>::Pixels;
  using Levels = typename LaneVectors<Bytes>::Levels;
  const Pixels fill = Pixels{} + colour;
  const Levels limits = Levels{} + limit;
  std::uint32_t k = from;
  // A register of levels, two registers of pixels, a step.
  for (; k + 2 * LaneVectors<Bytes>::pixels <= pixels; k += 2 * LaneVectors<Bytes>::pixels) {
    const Levels levels = LoadLanes<Levels>(mask + k);
    Pixels at[2];
    WidenMask<Bytes>(reinterpret_cast<Levels>(levels <= limits), at[0], at[1]);
    for (int half = 0; half < 2; ++half) {
      std::uint16_t* out = dst + k + half * LaneVectors<Bytes>::pixels;
      StoreLanes(out, at[half] ? fill : LoadLanes<Pixels>(out));
    }
  }
  return k;
}
#endif
