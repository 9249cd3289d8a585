// Which SDL key is which player's key: the window's half of player_keys.h,
// apart from the queue so that a build without SDL has the queue.
#include <SDL.h>

#include "host/player_keys.h"

namespace host {

PlayerKey PlayerKeyFor(int keycode, unsigned modifiers) {
  const bool shift = modifiers & KMOD_SHIFT, ctrl = modifiers & KMOD_CTRL, alt = modifiers & KMOD_ALT;
  if (alt) return {};
  if (ctrl) {
    if (keycode >= SDLK_1 && keycode <= SDLK_8) return {PlayerAction::Scene, keycode - SDLK_1 + 1};
    return {};
  }
  switch (keycode) {
    case SDLK_SPACE: return {PlayerAction::PauseResume};
    case SDLK_PERIOD: return {PlayerAction::Step};
    case SDLK_LEFT: return {shift ? PlayerAction::PatternBack : PlayerAction::BarBack};
    case SDLK_RIGHT: return {shift ? PlayerAction::PatternForward : PlayerAction::BarForward};
    case SDLK_PAGEUP: return {PlayerAction::ScenePrevious};
    case SDLK_PAGEDOWN: return {PlayerAction::SceneNext};
    case SDLK_l: return {PlayerAction::LoopScene};
    case SDLK_r: return {PlayerAction::Reload};
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return {PlayerAction::VolumeUp};
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return {PlayerAction::VolumeDown};
    case SDLK_m: return {PlayerAction::Mute};
    default: return {};
  }
}

}  // namespace host
