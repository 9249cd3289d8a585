// The kernels written once over the register width, compiled for 128-bit
// registers: SSE2 on x86-64, NEON on arm64, SIMD128 in the browser.
#include "gfx/lane_kernels_body.h"

#if defined(VYR_LANES128)
template struct LaneKernels<16>;
#endif
