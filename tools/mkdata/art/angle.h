// The angle of a point, the same on every machine.
#pragma once
#include <cmath>

namespace art {

// atan2(y, x) in radians, -pi to pi, for float coordinates: computed in double
// and rounded to float. The C library's float atan2 (atan2f) is not the same
// function on x86-64 and arm64: over the 640 x 360 pixel centres of a picture
// its last bit differs for 284 of them, and one picture (title/back2.dvk) came
// out different. The double atan2 agrees there (and at 2 million other
// points). Where a float angle feeds a picture's bytes, take this one; the
// masks and the emblem still call atan2f, whose differences do not reach
// their bytes (scripts/cross-arm64.sh compares the data of both builds).
inline float Angle(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

}  // namespace art
