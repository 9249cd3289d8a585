// The widths a differential test holds against each other in this run.
#pragma once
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
