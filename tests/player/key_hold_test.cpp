// A key tapped between two looks of the show still counts as held for one.
#include "player/key_hold.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using player::KeyHold;
constexpr int Escape = 41;  // SDL's scancode

// However long the passes take: a slow one (a seek, a reload) is no reason
// to let the tap go before the show has looked.
TEST(KeyHold, AReleaseGoesOnceTheMainLoopBeganTwoPassesSinceThePress) {
  struct Case {
    std::uint32_t releasePasses;
    bool goesAtOnce;
  };
  for (const Case& c : {Case{100, false}, Case{101, false}, Case{102, true}, Case{5000, true}}) {
    KeyHold hold;
    hold.Press(Escape, 100);
    EXPECT_EQ(hold.Release(Escape, c.releasePasses), c.goesAtOnce) << c.releasePasses << " passes";
  }
  KeyHold hold;
  hold.Press(Escape, 0xFFFFFFFFu);  // the count wraps
  EXPECT_FALSE(hold.Release(Escape, 0));
  EXPECT_EQ(hold.Due(1), std::vector<int>{Escape});
}

TEST(KeyHold, KeptReleasesComeDueInTheirOrderAndOnlyOnce) {
  KeyHold hold;
  constexpr int A = 4, B = 5;
  hold.Press(A, 10);
  hold.Press(B, 11);
  EXPECT_FALSE(hold.Release(B, 11));
  EXPECT_FALSE(hold.Release(A, 11));
  EXPECT_EQ(hold.Due(11), std::vector<int>{});
  EXPECT_EQ(hold.Due(12), std::vector<int>{A});  // B was pressed a pass later
  EXPECT_EQ(hold.Due(13), std::vector<int>{B});
  EXPECT_EQ(hold.Due(99), std::vector<int>{});
}

TEST(KeyHold, ScancodesItDoesNotTrackAreNeverHeld) {
  KeyHold hold;
  hold.Press(-1, 0);
  hold.Press(KeyHold::Keys, 0);
  EXPECT_TRUE(hold.Release(-1, 0));
  EXPECT_TRUE(hold.Release(KeyHold::Keys, 0));
}

}  // namespace
