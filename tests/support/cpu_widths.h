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
  for (CpuWidth w : {CpuWidth::Plain, CpuWidth::Lanes128, CpuWidth::Avx2, CpuWidth::Avx512})
    if (w <= ChosenCpuWidth()) widths.push_back(w);
  return widths;
}

// The lanes a differential test runs its wide kernels with: each width above
// (128-bit lanes alone among them, as an older x86 processor or an arm64 one
// takes them).
struct LaneSet {
  std::string name;
  CpuFeatures features;
};

inline std::vector<LaneSet> LaneSetsToTest() {
  std::vector<LaneSet> sets;
  for (CpuWidth w : CpuWidthsToTest()) sets.push_back({CpuWidthName(w), CpuFeaturesUpTo(w)});
  return sets;
}

// Cpu with one flag set or cleared, every kernel's choice made again.
inline void SetCpuFlag(std::uint8_t CpuFeatures::*flag, bool on) {
  CpuFeatures f = Cpu;
  f.*flag = on ? 1 : 0;
  SetCpuFeatures(f);
}
