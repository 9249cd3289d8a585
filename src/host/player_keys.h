// Inside the host: the player's keys in the window. The window thread takes
// them before the show could see them and queues them; the main loop's
// thread serves them to the driver's transport between passes, and waits
// there while the show is paused.
#pragma once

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
};

struct PlayerKey {
  PlayerAction action = PlayerAction::None;
  int scene = 0;  // for Scene
};

// The player's key for an SDL key code with its modifier bits.
PlayerKey PlayerKeyFor(int keycode, unsigned modifiers);

// From the window thread: a key to serve; and Escape on its way to the show,
// which ends a pause's wait.
void QueuePlayerKey(PlayerKey key);
void WakePlayerForEscape();

// The queued keys served now, without waiting while the show is paused (the
// page, whose one thread must return to the browser).
void ServeQueuedPlayerKeys();

}  // namespace host
