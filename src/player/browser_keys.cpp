/*
 * Turns browser key events into player actions and keyboard controller scan codes. BrowserKey
 * sends Escape to the controller, Tab to the overlay and the other known keys to the player's
 * queue. BrowserKeysAfterPass must run after each pass, because an Escape let go before a pass has
 * run is held back until then, so that the pass can still find the key down.
 */
#include "player/browser_keys.h"

#include <cstring>

#include "host/host.h"
#include "player/overlay.h"

namespace player {

namespace {

struct CodeAction {
  const char* code;
  PlayerAction plain, shifted;
};

constexpr CodeAction Actions[] = {
    {"Space", PlayerAction::PauseResume, PlayerAction::PauseResume},
    {"Period", PlayerAction::Step, PlayerAction::Step},
    {"NumpadDecimal", PlayerAction::Step, PlayerAction::Step},
    {"ArrowLeft", PlayerAction::BarBack, PlayerAction::PatternBack},
    {"ArrowRight", PlayerAction::BarForward, PlayerAction::PatternForward},
    {"PageUp", PlayerAction::ScenePrevious, PlayerAction::ScenePrevious},
    {"PageDown", PlayerAction::SceneNext, PlayerAction::SceneNext},
    {"KeyL", PlayerAction::LoopScene, PlayerAction::LoopScene},
    {"Equal", PlayerAction::VolumeUp, PlayerAction::VolumeUp},
    {"NumpadAdd", PlayerAction::VolumeUp, PlayerAction::VolumeUp},
    {"Minus", PlayerAction::VolumeDown, PlayerAction::VolumeDown},
    {"NumpadSubtract", PlayerAction::VolumeDown, PlayerAction::VolumeDown},
    {"KeyM", PlayerAction::Mute, PlayerAction::Mute},
};

constexpr std::uint8_t ScanEscape = 0x01, BreakBit = 0x80;

bool EscapeSeenHeld = false;   // a pass ran since Escape went down
bool EscapeUpPending = false;  // let go before that

}  // namespace

// Digits are matched before the table and ignore shift: "Digit3" gives Scene with 3, while
// "Digit9" matches nothing and gives an empty key.
PlayerKey PlayerKeyForBrowserCode(const char* code, bool shift, bool ctrl, bool alt) {
  if (ctrl || alt) return {};
  // "Digit1" to "Digit8".
  if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '1' && code[5] <= '8' && code[6] == '\0')
    return {PlayerAction::Scene, code[5] - '0'};
  for (const CodeAction& a : Actions)
    if (std::strcmp(a.code, code) == 0) return {shift ? a.shifted : a.plain};
  return {};
}

// True means the key is one handled here, even for a release or a repeat that does nothing.
bool BrowserKey(const char* code, bool pressed, bool repeat, bool shift, bool ctrl, bool alt) {
  if (std::strcmp(code, "Escape") == 0) {
    if (repeat) return true;
    if (pressed) {
      EndPlayerKeys();
      // A new press starts afresh; a release still pending from the last one would otherwise end
      // this one early.
      EscapeSeenHeld = EscapeUpPending = false;
      KeyboardControllerReceive(ScanEscape);
    } else if (EscapeSeenHeld) {
      KeyboardControllerReceive(ScanEscape | BreakBit);
    } else {
      EscapeUpPending = true;
    }
    return true;
  }
  if (std::strcmp(code, "Tab") == 0) {
    if (pressed && !repeat) ToggleOverlay();
    return true;
  }
  const PlayerKey key = PlayerKeyForBrowserCode(code, shift, ctrl, alt);
  if (key.action == PlayerAction::None) return false;
  // Held keys act once, except Step, which repeats.
  if (pressed && (!repeat || key.action == PlayerAction::Step)) QueuePlayerKey(key);
  return true;
}

void BrowserKeysAfterPass() {
  EscapeSeenHeld = true;
  if (!EscapeUpPending) return;
  // Cleared so that the break code goes out once, not after every later pass.
  EscapeUpPending = false;
  KeyboardControllerReceive(ScanEscape | BreakBit);
}

}  // namespace player
