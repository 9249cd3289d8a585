// The 32-bit integer arithmetic of the per-vertex pipeline. Sums and products
// wrap as the 32-bit registers they were written for would, and conversions
// from reals saturate, so no input value can make the arithmetic undefined.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

constexpr std::int32_t FixedOne = 4096;

inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// Truncates toward zero; the one quotient that does not fit wraps.
inline std::int32_t WrapDiv(std::int32_t a, std::int32_t b) {
  if (b == -1) return WrapSub(0, a);
  return a / b;
}

// double -> int32 saturating at the ends of the range; NaN gives 0.
inline std::int32_t SaturateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}
// Truncation toward zero.
inline std::int32_t TruncToInt32(double v) { return SaturateToInt32(std::trunc(v)); }
// Nearest integer, ties to even (the processor's default rounding).
inline std::int32_t RoundToInt32(double v) { return SaturateToInt32(std::nearbyint(v)); }
