// The keyboard handler: make and break codes, the extended prefix, installing and removing it.
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/machine.h"
#include "platform/keyboard.h"

namespace {

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHost(HostKind::Offline);
    biosHandler = GetInterruptVector(0x09);
  }
  void TearDown() override { RemoveKeyboard(); }
  InterruptHandler biosHandler = nullptr;
};

TEST_F(Keyboard, MakeAndBreakCodesSetAndClearTheKeysEntry) {
  InstallKeyboard();
  std::uint32_t eoi = EndOfInterruptCount();
  KeyboardControllerReceive(0x01);
  EXPECT_EQ(KeyState[1].load(), 1);
  // A break code is the make code with bit 7 set: 0x01 becomes 0x81.
  KeyboardControllerReceive(0x81);
  EXPECT_EQ(KeyState[1].load(), 0);
  EXPECT_EQ(EndOfInterruptCount(), eoi + 2);  // each interrupt is acknowledged
}

TEST_F(Keyboard, ExtendedPrefixClearsItsOwnEntryAndTheKeySharesItsBaseEntry) {
  InstallKeyboard();
  // The prefix 0xE0 has bit 7 set, so it acts as a break code for entry 0x60. Setting that entry
  // first makes the clearing visible.
  KeyState[0x60].store(1);
  KeyboardControllerReceive(0xE0);
  KeyboardControllerReceive(0x48);      // cursor up
  EXPECT_EQ(KeyState[0x48].load(), 1);  // the numeric-pad 8 entry
  EXPECT_EQ(KeyState[0x60].load(), 0);
}

TEST_F(Keyboard, InstallClearsHeldKeysAndRemoveRestoresTheBiosHandlers) {
  const InterruptHandler biosService = GetInterruptVector(0x16);
  for (int i = 0; i < 128; ++i) KeyState[i].store(1);
  InstallKeyboard();
  EXPECT_EQ(KeyState[0].load(), 1);  // entry 0 is left alone
  for (int i = 1; i < 128; ++i) ASSERT_EQ(KeyState[i].load(), 0) << i;
  EXPECT_EQ(GetInterruptVector(0x09), &KeyboardInterrupt);
  EXPECT_NE(GetInterruptVector(0x16), biosService);  // keyboard service calls do nothing meanwhile
  EXPECT_NE(GetInterruptVector(0x16), nullptr);
  RemoveKeyboard();
  EXPECT_EQ(GetInterruptVector(0x09), biosHandler);
  EXPECT_EQ(GetInterruptVector(0x16), biosService);
  KeyboardControllerReceive(0x01);  // no longer reaches KeyState
  EXPECT_EQ(KeyState[1].load(), 0);
}

// The window opens a moment before the show puts its handler in: a key
// pressed then reaches the show when it does, and once only.
TEST_F(Keyboard, BytesThatCameBeforeTheShowsHandlerReachItWhenItIsInstalled) {
  KeyboardControllerReceive(0x01);  // Escape down
  KeyboardControllerReceive(0xE0);
  KeyboardControllerReceive(0x4D);  // cursor right down
  EXPECT_EQ(KeyState[1].load(), 0);
  InstallKeyboard();
  EXPECT_EQ(KeyState[1].load(), 1);
  EXPECT_EQ(KeyState[0x4D].load(), 1);
  RemoveKeyboard();
  InstallKeyboard();  // cleared, and nothing kept is delivered twice
  EXPECT_EQ(KeyState[1].load(), 0);
  RemoveKeyboard();
  KeyboardControllerReceive(0x01);  // after the show, the BIOS's again: not kept for later
  InstallKeyboard();
  EXPECT_EQ(KeyState[1].load(), 0);
}

}  // namespace
