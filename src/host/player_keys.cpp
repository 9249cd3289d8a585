#include "host/player_keys.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace host {

namespace {

// Never destroyed: exit() may run while the window thread still queues.
std::mutex& QueueLock = *new std::mutex;
std::condition_variable& Queued = *new std::condition_variable;
std::vector<PlayerKey>& Keys = *new std::vector<PlayerKey>;
bool Ended = false;  // under QueueLock
std::atomic<std::uint32_t> Takes{0};

}  // namespace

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

void QueuePlayerKey(PlayerKey key) {
  {
    std::lock_guard<std::mutex> g(QueueLock);
    if (Ended) return;
    Keys.push_back(key);
  }
  Queued.notify_all();
}

void EndPlayerKeys() {
  {
    std::lock_guard<std::mutex> g(QueueLock);
    Ended = true;
    Keys.clear();
  }
  Queued.notify_all();
}

std::vector<PlayerKey> TakePlayerKeys() {
  std::vector<PlayerKey> taken;
  std::lock_guard<std::mutex> g(QueueLock);
  taken.swap(Keys);
  Takes.fetch_add(1, std::memory_order_relaxed);
  return taken;
}

std::uint32_t PlayerKeysTaken() { return Takes.load(std::memory_order_relaxed); }

void WaitForPlayerKey() {
  std::unique_lock<std::mutex> g(QueueLock);
  Queued.wait(g, [] { return !Keys.empty() || Ended; });
}

void ResetPlayerKeys() {
  std::lock_guard<std::mutex> g(QueueLock);
  Keys.clear();
  Ended = false;
}

}  // namespace host
