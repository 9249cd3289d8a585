// Which register width the wide raster paths take.
#pragma once
#include <cstdint>

// 1 when the processor has 256-bit integer lanes (AVX2), as it reports itself
// at start-up; 0 keeps every wide path on 128-bit lanes. Tests clear it to
// hold both widths against the plain rules.
extern std::uint8_t Lanes256Present;
// 1 when the processor also has 512-bit registers with 16-bit lane operations
// and masks for the narrower widths (AVX-512 F, BW and VL); tests clear it to
// hold the narrower paths against the plain rules.
extern std::uint8_t Lanes512Present;

// The compiler may use 256-bit (512-bit) instructions inside a function marked
// so; it is only called when Lanes256Present (Lanes512Present) is set.
#if defined(__x86_64__) || defined(__i386__)
#define VYR_LANES256 1
#define VYR_LANES256_TARGET __attribute__((target("avx2")))
#define VYR_LANES512 1
#define VYR_LANES512_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
#endif

// GCC 12's own 512-bit intrinsics start from an undefined register and warn
// about it; code that uses them sits between these two.
#if defined(__GNUC__) && !defined(__clang__)
#define VYR_LANES512_QUIET_BEGIN                                   \
  _Pragma("GCC diagnostic push")                                   \
  _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")      \
  _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")
#define VYR_LANES512_QUIET_END _Pragma("GCC diagnostic pop")
#else
#define VYR_LANES512_QUIET_BEGIN
#define VYR_LANES512_QUIET_END
#endif
