// The kernels written once over the register width, compiled for 256-bit
// registers: this file alone is built with AVX2 (src/CMakeLists.txt), and its
// code is only chosen where Cpu.lanes256 is set.
#include "gfx/lane_kernels_body.h"

#if defined(VYR_LANES256)
template struct LaneKernels<32>;
#endif
