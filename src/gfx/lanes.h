// Which register width the wide raster paths take.
#pragma once
#include <cstdint>

// 1 when the processor has 256-bit integer lanes (AVX2), as it reports itself
// at start-up; 0 keeps every wide path on 128-bit lanes. Tests clear it to
// hold both widths against the plain rules.
extern std::uint8_t Lanes256Present;

// The compiler may use 256-bit instructions inside a function marked so; it is
// only called when Lanes256Present is set.
#if defined(__x86_64__) || defined(__i386__)
#define VYR_LANES256 1
#define VYR_LANES256_TARGET __attribute__((target("avx2")))
#endif
