// The register widths the wide paths take, and how their code is marked.
#pragma once
#include "platform/cpu_features.h"

// The compiler may use 256-bit (512-bit) instructions inside a function marked
// so; it is only chosen (platform/cpu_choice.h) where Cpu.lanes256
// (Cpu.lanes512) is set.
#if defined(VYR_X86)
#define VYR_LANES256_TARGET __attribute__((target("avx2")))
#define VYR_LANES512_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
#endif

// GCC 12's own 512-bit intrinsics start from an undefined register and warn
// about it; code that uses them sits between these two.
#if defined(__GNUC__) && !defined(__clang__)
#define VYR_LANES512_QUIET_BEGIN                                                             \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"") \
      _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")
#define VYR_LANES512_QUIET_END _Pragma("GCC diagnostic pop")
#else
#define VYR_LANES512_QUIET_BEGIN
#define VYR_LANES512_QUIET_END
#endif
