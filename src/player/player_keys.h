// The player's keys in the window, as events the show pulls (as DOOM's
// D_PostEvent): the window thread takes them before the show could see them
// and queues them; the show's main loop takes them between its passes and
// decides what each means. The player does nothing more.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace player {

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

// One row of the keys: what PlayerKeyFor matches and --help lists (player_key_map.cpp).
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

// From the window thread: a key for the show.
void QueuePlayerKey(PlayerKey key);
// From the window thread: Escape on its way to the show, or the window
// closed. The keys still queued are dropped (the show ends whatever they
// were), later ones are not queued, and a wait ends.
void EndPlayerKeys();

// For the main loop, once between two passes: the keys queued since the last
// call, in the order they came (none once the keys have ended).
std::vector<PlayerKey> TakePlayerKeys();
// How often TakePlayerKeys was called since the program started: the main
// loop's passes, as the window's key hold counts them.
std::uint32_t PlayerKeysTaken();
// Blocks until a key is queued or the keys have ended (a paused show waits
// here, and takes nothing else of the processor).
void WaitForPlayerKey();
// Back to a queue that takes keys (the window started again).
void ResetPlayerKeys();

}  // namespace player
