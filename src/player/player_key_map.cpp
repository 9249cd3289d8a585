// Which SDL key is which player's key: the window's half of player_keys.h,
// apart from the queue so that a build without SDL has the queue. The table
// is also what --help lists (it needs SDL's header only, for the key codes).
#include <SDL.h>

#include "player/player_keys.h"

namespace player {

namespace {

// clang-format off
const KeyBinding Bindings[] = {
    {PlayerAction::Escape, 0, {SDLK_ESCAPE}, "Escape", "ends the show (so does closing the window); a quick tap counts"},
    {PlayerAction::Fullscreen, KMOD_ALT, {SDLK_RETURN, SDLK_KP_ENTER}, "Alt+Enter", "toggles fullscreen (remembered)"},
    {PlayerAction::Screenshot, 0, {SDLK_F12}, "F12", "saves the picture shown as vyr-NNNN.png in the current folder; its line names the scene and tick"},
    {PlayerAction::PauseResume, 0, {SDLK_SPACE}, "Space", "pause / resume"},
    {PlayerAction::Step, 0, {SDLK_PERIOD}, ".", "while paused: one frame (tick) forward"},
    {PlayerAction::PatternBack, KMOD_SHIFT, {SDLK_LEFT}, "Shift+Left", "one pattern (order-list position) of the song back"},
    {PlayerAction::PatternForward, KMOD_SHIFT, {SDLK_RIGHT}, "Shift+Right", "one pattern forward"},
    {PlayerAction::BarBack, 0, {SDLK_LEFT}, "Left", "one bar (16 rows) back"},
    {PlayerAction::BarForward, 0, {SDLK_RIGHT}, "Right", "one bar forward"},
    {PlayerAction::ScenePrevious, 0, {SDLK_PAGEUP}, "Page Up", "the previous scene, from its start"},
    {PlayerAction::SceneNext, 0, {SDLK_PAGEDOWN}, "Page Down", "the next scene, from its start"},
    {PlayerAction::Scene, KMOD_CTRL, {SDLK_1}, "Ctrl+1 ... Ctrl+8", "scene 1 ... 8, from its start"},
    {PlayerAction::LoopScene, 0, {SDLK_l}, "L", "loop the scene playing (again: off)"},
    {PlayerAction::VolumeUp, 0, {SDLK_PLUS, SDLK_EQUALS, SDLK_KP_PLUS}, "+", "the sound's volume up by 10 % (remembered)"},
    {PlayerAction::VolumeDown, 0, {SDLK_MINUS, SDLK_KP_MINUS}, "-", "the sound's volume down by 10 % (remembered)"},
    {PlayerAction::Mute, 0, {SDLK_m}, "M", "mute / sound on (remembered)"},
    {PlayerAction::Overlay, 0, {SDLK_TAB}, "Tab", "the overlay: scene, tick, song position, row, frame cost and pictures per second"},
    {PlayerAction::Scanlines, 0, {SDLK_s}, "S", "scanlines on / off at whole-number scales (remembered)"},
    {PlayerAction::Reload, 0, {SDLK_r}, "R", "reads vyr.dat and system.xm again and goes on at the same scene and tick"},
};
// clang-format on

bool Matches(const KeyBinding& row, int keycode, unsigned modifiers) {
  // A row with a modifier needs just one of its bits, so left or right Alt will do, and other
  // modifiers held as well do not matter: Ctrl+Shift+Left still matches Shift+Left. A row with 0
  // refuses Ctrl and Alt but lets Shift through. That is how + typed as Shift and = reaches
  // VolumeUp, and why the Shift+Left row has to stand before Left.
  if (row.modifier ? !(modifiers & row.modifier) : (modifiers & (KMOD_CTRL | KMOD_ALT)) != 0) return false;
  // SDL's codes for the digit keys are their ASCII values, so 49 to 56 match here and 9, which is
  // 57, does not.
  if (row.action == PlayerAction::Scene) return keycode >= row.keys[0] && keycode < row.keys[0] + 8;
  // Unfilled places in keys are 0, which is also SDL's code for an unknown key, so a 0 must not
  // count as a match.
  for (const int key : row.keys)
    if (key && key == keycode) return true;
  return false;
}

}  // namespace

std::span<const KeyBinding> KeyTable() { return Bindings; }

PlayerKey PlayerKeyFor(int keycode, unsigned modifiers) {
  for (const KeyBinding& row : Bindings) {
    if (!Matches(row, keycode, modifiers)) continue;
    // The row is there for the help list; the empty key sends Escape on as if no row had matched.
    if (row.action == PlayerAction::Escape) return {};
    // Ctrl+3 arrives as 51, and 51 - 49 + 1 gives scene 3.
    return {row.action, row.action == PlayerAction::Scene ? keycode - row.keys[0] + 1 : 0};
  }
  return {};
}

}  // namespace player
