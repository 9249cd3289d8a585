// The random source the scenes draw from.
#include <gtest/gtest.h>

#include <vector>

#include "host/host.h"
#include "platform/random.h"

namespace {

// Offline runs must repeat exactly, so the random source follows its seed.
TEST(RandomSource, OfflineHostSeedsItAndNumbersStayInRange) {
  std::vector<std::int32_t> first, second;
  StartHost(HostKind::Offline, 1234);
  for (int i = 0; i < 100; ++i) first.push_back(RandomNumber(37));
  StartHost(HostKind::Offline, 1234);
  for (int i = 0; i < 100; ++i) second.push_back(RandomNumber(37));
  EXPECT_EQ(first, second);
  for (std::int32_t n : first) {
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 37);
  }
  EXPECT_NE(first, std::vector<std::int32_t>(100, first[0]));
  EXPECT_EQ(RandomNumber(0), 0);
}

}  // namespace
