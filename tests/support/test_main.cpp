// Every test program's start: VYR_CPU chooses the widths the paths take, as
// it does for vyr and vyrtool.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cpu_features.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string error;
  if (!ChooseCpuWidthFromEnvironment(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  return RUN_ALL_TESTS();
}
