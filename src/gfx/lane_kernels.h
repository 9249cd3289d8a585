// The raster kernels written once over the register width: LaneKernels<16>
// (SSE2, NEON, SIMD128) is compiled in lanes128.cpp for every target that has
// 128-bit vectors, and LaneKernels<32> (AVX2) in lanes256.cpp, the one file
// built for AVX2, on x86; their bodies are in lane_kernels_body.h. Each starts
// at a pixel, goes on as far as whole registers reach and returns where they
// stopped; the caller finishes by the plain rule. Only chosen where
// Cpu.lanes128 (Cpu.lanes256) is set.
#pragma once
#include <cstdint>

#include "platform/cpu_features.h"

template <int Bytes>
struct LaneKernels {
  // dst[k] := the blend of a[k] and b[k] (blend.h); dst may be a or b.
  static std::uint32_t Blend(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                             std::uint32_t from, std::uint32_t pixels);
  // The same towards white, FFFFh pixels that are not read.
  static std::uint32_t BlendWhite(std::uint16_t* dst, const std::uint16_t* a, std::int32_t amount, std::uint32_t from,
                                  std::uint32_t pixels);
  // d[i] := s[i] wherever s[i] is not 0.
  static std::int32_t CopyKeyed(std::uint16_t* d, const std::uint16_t* s, std::int32_t from, std::int32_t n);
  // dst[k] := colour wherever mask[k] <= limit.
  static std::uint32_t MaskFill(std::uint16_t* dst, const std::uint8_t* mask, std::uint16_t colour, std::uint8_t limit,
                                std::uint32_t from, std::uint32_t pixels);
};

#if defined(VYR_LANES128)
// Compiled in those two files alone, never where they are called, even where
// the bodies are in sight (in a unity build): a copy compiled for the caller's
// target would be the wrong one.
extern template struct LaneKernels<16>;
#if defined(VYR_LANES256)
extern template struct LaneKernels<32>;
#endif
#endif
