// A key tapped between two looks of the show still counts as held for one.
#include "host/key_hold.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using host::KeyHold;
using namespace std::chrono_literals;
// Checks when a key release may go through at once and when it is kept back. Flip counts and times
// are passed in as plain numbers from the fixed start T0, so no test sleeps or reads a clock.
const KeyHold::Clock::time_point T0{};
constexpr int Escape = 41;  // SDL's scancode

TEST(KeyHold, AReleaseGoesOnceTheProgramFlippedTwiceOrAQuarterSecondPassed) {
  struct Case {
    std::uint32_t releaseFlips;
    std::chrono::milliseconds releaseAfter;
    bool goesAtOnce;
  };
  // With the press at flip 100, 101 is one flip on and 102 is two; 249 ms and 250 ms straddle the
  // time limit. Either limit is enough alone, as 5000 flips at 0 ms shows.
  for (const Case& c : {Case{100, 10ms, false}, Case{101, 10ms, false}, Case{102, 10ms, true}, Case{100, 249ms, false},
                        Case{100, 250ms, true}, Case{5000, 0ms, true}}) {
    KeyHold hold;
    hold.Press(Escape, 100, T0);
    EXPECT_EQ(hold.Release(Escape, c.releaseFlips, T0 + c.releaseAfter), c.goesAtOnce)
        << c.releaseFlips << " flips, " << c.releaseAfter.count() << " ms";
  }
}

TEST(KeyHold, KeptReleasesComeDueInTheirOrderAndOnlyOnce) {
  KeyHold hold;
  constexpr int A = 4, B = 5;
  hold.Press(A, 10, T0);
  hold.Press(B, 11, T0);
  EXPECT_FALSE(hold.Release(B, 11, T0 + 1ms));
  EXPECT_FALSE(hold.Release(A, 11, T0 + 1ms));
  EXPECT_EQ(hold.Due(11, T0 + 2ms), std::vector<int>{});
  EXPECT_EQ(hold.Due(12, T0 + 2ms), std::vector<int>{A});  // B was pressed a flip later
  EXPECT_EQ(hold.Due(13, T0 + 3ms), std::vector<int>{B});
  // Both limits are long past here, so an empty list means Due forgets a release once it has
  // returned it.
  EXPECT_EQ(hold.Due(99, T0 + 1s), std::vector<int>{});
}

// A tap while the show does not yet take keys waits for it to take them,
// however long that is, and then for its two flips.
TEST(KeyHold, BeforeTheShowLooksEveryReleaseIsKeptAndPressesCountFromWhenItDoes) {
  KeyHold hold;
  hold.ShowLooks(false, 0, T0);
  hold.Press(Escape, 0, T0);
  EXPECT_FALSE(hold.Release(Escape, 0, T0 + 10ms));
  EXPECT_EQ(hold.Due(5, T0 + 2s), std::vector<int>{});
  hold.ShowLooks(true, 5, T0 + 2s);
  EXPECT_EQ(hold.Due(6, T0 + 2s + 10ms), std::vector<int>{});
  EXPECT_EQ(hold.Due(7, T0 + 2s + 10ms), std::vector<int>{Escape});
}

TEST(KeyHold, ScancodesItDoesNotTrackAreNeverHeld) {
  KeyHold hold;
  hold.Press(-1, 0, T0);
  hold.Press(KeyHold::Keys, 0, T0);
  EXPECT_TRUE(hold.Release(-1, 0, T0));
  EXPECT_TRUE(hold.Release(KeyHold::Keys, 0, T0));
}

}  // namespace
