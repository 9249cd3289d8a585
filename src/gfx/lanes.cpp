#include "gfx/lanes.h"

namespace {

std::uint8_t DetectLanes256() {
#if defined(VYR_LANES256)
  // This runs among the static constructors, perhaps before the compiler's own
  // processor detection has run.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? 1 : 0;
#else
  return 0;
#endif
}

std::uint8_t DetectLanes512() {
#if defined(VYR_LANES512)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                 __builtin_cpu_supports("avx512vl")
             ? 1
             : 0;
#else
  return 0;
#endif
}

}  // namespace

std::uint8_t Lanes256Present = DetectLanes256();
std::uint8_t Lanes512Present = DetectLanes512();
