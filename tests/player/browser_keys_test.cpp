// The page's keys: the browser's key codes to the player's actions, and
// Escape reaching the show's keyboard even when let go before a pass.
#include "player/browser_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/host.h"
#include "host/keyboard_controller.h"
#include "host/machine.h"

namespace {

using player::PlayerAction;

TEST(BrowserKeys, CodesAreThePlayersKeys) {
  const struct {
    const char* code;
    bool shift, ctrl;
    PlayerAction action;
    int scene;
  } cases[] = {
      {"Space", false, false, PlayerAction::PauseResume, 0},
      {"Period", false, false, PlayerAction::Step, 0},
      {"ArrowLeft", false, false, PlayerAction::BarBack, 0},
      {"ArrowLeft", true, false, PlayerAction::PatternBack, 0},
      {"ArrowRight", false, false, PlayerAction::BarForward, 0},
      {"ArrowRight", true, false, PlayerAction::PatternForward, 0},
      {"PageUp", false, false, PlayerAction::ScenePrevious, 0},
      {"PageDown", false, false, PlayerAction::SceneNext, 0},
      {"Digit1", false, false, PlayerAction::Scene, 1},
      {"Digit8", false, false, PlayerAction::Scene, 8},
      {"Digit9", false, false, PlayerAction::None, 0},
      {"Digit0", false, false, PlayerAction::None, 0},
      {"Digit10", false, false, PlayerAction::None, 0},
      {"KeyL", false, false, PlayerAction::LoopScene, 0},
      {"Equal", true, false, PlayerAction::VolumeUp, 0},
      {"NumpadAdd", false, false, PlayerAction::VolumeUp, 0},
      {"Minus", false, false, PlayerAction::VolumeDown, 0},
      {"KeyM", false, false, PlayerAction::Mute, 0},
      {"KeyM", false, true, PlayerAction::None, 0},   // the browser's own shortcuts stay its own
      {"KeyR", false, false, PlayerAction::None, 0},  // the page has no files to read again
      {"", false, false, PlayerAction::None, 0},
  };
  for (const auto& c : cases) {
    const player::PlayerKey key = player::PlayerKeyForBrowserCode(c.code, c.shift, c.ctrl, false);
    EXPECT_EQ(key.action, c.action) << c.code << (c.shift ? " with Shift" : "");
    EXPECT_EQ(key.scene, c.scene) << c.code;
  }
}

// The bytes the show's keyboard handler is given, in order.
std::vector<std::uint8_t> Delivered;
void RecordKey() { Delivered.push_back(host::KeyboardDataLatch()); }

TEST(BrowserKeys, EscapeLetGoBeforeAPassGoesUpAfterIt) {
  StartHost(HostKind::Offline);
  SetInterruptVector(0x09, RecordKey);
  Delivered.clear();
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_TRUE(player::BrowserKey("Escape", true, false, false, false, false));
  EXPECT_EQ(Delivered, Bytes{0x01});
  player::BrowserKey("Escape", false, false, false, false, false);
  EXPECT_EQ(Delivered, Bytes{0x01}) << "no pass has seen it held yet";
  player::BrowserKeysAfterPass();
  EXPECT_EQ(Delivered, (Bytes{0x01, 0x81}));
  // Held over a pass, it goes up when let go; a repeat sends nothing.
  player::BrowserKey("Escape", true, false, false, false, false);
  player::BrowserKey("Escape", true, true, false, false, false);
  player::BrowserKeysAfterPass();
  player::BrowserKey("Escape", false, false, false, false, false);
  EXPECT_EQ(Delivered, (Bytes{0x01, 0x81, 0x01, 0x81}));
  EXPECT_FALSE(player::BrowserKey("KeyQ", true, false, false, false, false)) << "not the page's: the browser keeps it";
  EXPECT_EQ(Delivered.size(), 4u);
  host::ResetKeyboardVectors();
}

}  // namespace
