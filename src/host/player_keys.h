// Inside the host: the player's keys in the window. The window thread takes
// them before the show could see them and queues them; the main loop's
// thread serves them to the driver's transport between passes, and waits
// there while the show is paused.
#pragma once
#include <span>

namespace host {

enum class PlayerAction {
  None,            // not a player's key: it goes to the show
  PauseResume,     // Space
  Step,            // '.', while paused
  BarBack,         // Left
  BarForward,      // Right
  PatternBack,     // Shift+Left
  PatternForward,  // Shift+Right
  ScenePrevious,   // Page Up
  SceneNext,       // Page Down
  Scene,           // Ctrl+1 to Ctrl+8
  LoopScene,       // L
  Reload,          // R
  VolumeUp,        // + (or =, or the keypad's +)
  VolumeDown,      // - (or the keypad's -)
  Mute,            // M
  FocusLost,       // the window lost the focus (--pause-on-focus-loss)
  FocusGained,
  // Served by the window itself, on its own thread.
  Fullscreen,  // Alt+Enter
  Screenshot,  // F12
  Overlay,     // Tab
  Scanlines,   // S
  // Escape is the show's own key: listed, never taken from the show.
  Escape,
};

struct PlayerKey {
  PlayerAction action = PlayerAction::None;
  int scene = 0;  // for Scene
};

// One row of the keys: what PlayerKeyFor matches and --help lists.
struct KeyBinding {
  PlayerAction action;
  unsigned modifier;  // KMOD_SHIFT, KMOD_CTRL or KMOD_ALT held with the key; 0: neither Ctrl nor Alt
  int keys[3];        // SDL key codes (0: none); for Scene, the first of eight in a row
  const char* name;   // "Alt+Enter", as --help writes it
  const char* effect;
};
std::span<const KeyBinding> KeyTable();

// The player's key for an SDL key code with its modifier bits: the first row
// of the table that matches (a row with Shift before the same key without).
// Escape gives None: it goes to the show.
PlayerKey PlayerKeyFor(int keycode, unsigned modifiers);

// From the window thread: a key to serve; and Escape on its way to the show,
// which ends a pause's wait.
void QueuePlayerKey(PlayerKey key);
void WakePlayerForEscape();

}  // namespace host
