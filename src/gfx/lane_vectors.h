// Pixels and mask levels in registers of any width, as the compiler's generic
// vectors, for the raster kernels that are written once over the width.
//
// A kernel is a template over the register's size in bytes, written with the
// vectors' operators and the two width-bound steps below, and is instantiated
// for each width in a file of its own, lanes128.cpp or lanes256.cpp; only
// lanes256.cpp is compiled for AVX2 (src/CMakeLists.txt). Everything here has
// internal linkage, so no copy compiled for one width is ever shared with
// another file.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/cpu_features.h"

#if defined(VYR_X86)
#include <immintrin.h>
#endif

namespace {

template <int Bytes>
struct LaneVectors {
  // Bytes / 2 pixels, and a mask's level for each of Bytes pixels.
  typedef std::uint16_t Pixels __attribute__((vector_size(Bytes)));
  // The same lanes signed, for differences and arithmetic shifts.
  typedef std::int16_t Signed __attribute__((vector_size(Bytes)));
  typedef std::uint8_t Levels __attribute__((vector_size(Bytes)));
  static constexpr std::uint32_t pixels = Bytes / 2;
};

// Unaligned loads and stores of a whole vector.
template <class Vector>
[[gnu::always_inline]] inline Vector LoadLanes(const void* at) {
  Vector v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

template <class Vector>
[[gnu::always_inline]] inline void StoreLanes(void* at, Vector v) {
  std::memcpy(at, &v, sizeof v);
}

// The step the vectors' operators compile poorly on x86, one instruction of
// the width's own there; elsewhere (NEON, SIMD128) the generic form compiles
// to the target's widening moves.

// A byte mask (all ones or zero per byte) for Bytes pixels, as two pixel masks:
// the first half's pixels and the second's.
template <int Bytes>
[[gnu::always_inline]] inline void WidenMask(typename LaneVectors<Bytes>::Levels mask,
                                             typename LaneVectors<Bytes>::Pixels& first,
                                             typename LaneVectors<Bytes>::Pixels& second) {
  using Pixels = typename LaneVectors<Bytes>::Pixels;
#if defined(VYR_X86)
  if constexpr (Bytes == 32) {
    const auto m = reinterpret_cast<__m256i>(mask);
    first = reinterpret_cast<Pixels>(_mm256_cvtepi8_epi16(_mm256_castsi256_si128(m)));
    second = reinterpret_cast<Pixels>(_mm256_cvtepi8_epi16(_mm256_extracti128_si256(m, 1)));
  } else {
    const auto m = reinterpret_cast<__m128i>(mask);
    first = reinterpret_cast<Pixels>(_mm_unpacklo_epi8(m, m));
    second = reinterpret_cast<Pixels>(_mm_unpackhi_epi8(m, m));
  }
#else
  // Each byte of the mask twice over: a pixel of all ones or of zeros.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    first = reinterpret_cast<Pixels>(__builtin_shufflevector(mask, mask, (I / 2)...));
    second = reinterpret_cast<Pixels>(__builtin_shufflevector(mask, mask, (Bytes / 2 + I / 2)...));
  }
  (std::make_index_sequence<Bytes>{});
#endif
}

}  // namespace
