// The widths a differential test holds against each other in this run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cpu_features.h"

// Plain up to the width chosen at start-up (VYR_CPU; by default the widest
// the processor has), narrowest first.
inline std::vector<CpuWidth> CpuWidthsToTest() {
  std::vector<CpuWidth> widths;
  for (CpuWidth w : {CpuWidth::Plain, CpuWidth::Avx2, CpuWidth::Avx512})
    if (w <= ChosenCpuWidth()) widths.push_back(w);
  return widths;
}

// The lanes a differential test runs its wide kernels with: each width above,
// and 128-bit lanes alone (SSE2 without AVX2, as an older x86 processor
// takes them), where the processor has them.
struct LaneSet {
  std::string name;
  CpuFeatures features;
};

// Cpu with one flag set or cleared, every kernel's choice made again.
inline void SetCpuFlag(std::uint8_t CpuFeatures::*flag, bool on) {
  CpuFeatures f = Cpu;
  f.*flag = on ? 1 : 0;
  SetCpuFeatures(f);
}

inline std::vector<LaneSet> LaneSetsToTest() {
  std::vector<LaneSet> sets;
  for (CpuWidth w : CpuWidthsToTest()) sets.push_back({CpuWidthName(w), CpuFeaturesUpTo(w)});
  CpuFeatures sse2 = CpuFeaturesUpTo(ChosenCpuWidth());
  sse2.lanes256 = sse2.lanes512 = 0;
  if (sse2.lanes128) sets.push_back({"sse2", sse2});
  return sets;
}
