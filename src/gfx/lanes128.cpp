// The kernels written once over the register width, compiled for 128-bit
// registers (SSE2, which every x86-64 processor has).
#include "gfx/lane_kernels_body.h"

#if defined(VYR_X86)
template struct LaneKernels<16>;
#endif
