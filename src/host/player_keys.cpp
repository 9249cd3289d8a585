#include "host/player_keys.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "host/host.h"
#include "host/player_transport.h"
#include "host/settings_file.h"

namespace host {

namespace {

// Never destroyed: exit() may run while the window thread still queues.
std::mutex& QueueLock = *new std::mutex;
std::condition_variable& Queued = *new std::condition_variable;
std::deque<PlayerKey>& Keys = *new std::deque<PlayerKey>;
std::atomic<bool> EscapeArrived{false};
bool PausedByFocus = false;     // main thread only
constexpr int VolumeStep = 10;  // percent

void Serve(const PlayerKey& key) {
  const ShowPlace now = Transport().place();
  switch (key.action) {
    case PlayerAction::PauseResume:
      PausedByFocus = false;
      Transport().pause(!Transport().paused());
      break;
    case PlayerAction::Step:
      if (Transport().paused()) Transport().seek({now.scene, now.tick + 1});
      break;
    case PlayerAction::BarBack: Transport().skipBars(-1); break;
    case PlayerAction::BarForward: Transport().skipBars(1); break;
    case PlayerAction::PatternBack: Transport().skipPatterns(-1); break;
    case PlayerAction::PatternForward: Transport().skipPatterns(1); break;
    case PlayerAction::ScenePrevious: Transport().seek({now.scene - 1, 0}); break;
    case PlayerAction::SceneNext: Transport().seek({now.scene + 1, 0}); break;
    case PlayerAction::Scene: Transport().seek({key.scene, 0}); break;
    case PlayerAction::LoopScene: Transport().loopScene(!Transport().loopingScene()); break;
    case PlayerAction::Reload: Transport().reload(); break;
    case PlayerAction::VolumeUp:
    case PlayerAction::VolumeDown:
      SetMuted(false);
      SetListeningVolume(ListeningVolume() + (key.action == PlayerAction::VolumeUp ? VolumeStep : -VolumeStep));
      ErrorLine("vyr: volume %d %%\n", ListeningVolume());
      RememberSettings([](UserSettings& s) {
        s.volume = ListeningVolume();
        s.muted = false;
      });
      break;
    case PlayerAction::Mute:
      SetMuted(!ListeningMuted());
      ErrorLine("vyr: sound %s\n", ListeningMuted() ? "muted" : "on");
      RememberSettings([](UserSettings& s) { s.muted = ListeningMuted(); });
      break;
    case PlayerAction::FocusLost:
      if (WindowSettings().pauseOnFocusLoss && !Transport().paused()) {
        Transport().pause(true);
        PausedByFocus = true;
      }
      break;
    case PlayerAction::FocusGained:
      if (PausedByFocus) Transport().pause(false);
      PausedByFocus = false;
      break;
    case PlayerAction::Fullscreen:
    case PlayerAction::Screenshot:
    case PlayerAction::Overlay:
    case PlayerAction::Scanlines:
    case PlayerAction::Escape:
    case PlayerAction::None: break;
  }
}

}  // namespace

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
  if (row.modifier ? !(modifiers & row.modifier) : (modifiers & (KMOD_CTRL | KMOD_ALT)) != 0) return false;
  if (row.action == PlayerAction::Scene) return keycode >= row.keys[0] && keycode < row.keys[0] + 8;
  for (const int key : row.keys)
    if (key && key == keycode) return true;
  return false;
}

}  // namespace

std::span<const KeyBinding> KeyTable() { return Bindings; }

PlayerKey PlayerKeyFor(int keycode, unsigned modifiers) {
  for (const KeyBinding& row : Bindings) {
    if (!Matches(row, keycode, modifiers)) continue;
    if (row.action == PlayerAction::Escape) return {};
    return {row.action, row.action == PlayerAction::Scene ? keycode - row.keys[0] + 1 : 0};
  }
  return {};
}

void QueuePlayerKey(PlayerKey key) {
  {
    std::lock_guard<std::mutex> g(QueueLock);
    Keys.push_back(key);
  }
  Queued.notify_all();
}

void WakePlayerForEscape() {
  {
    std::lock_guard<std::mutex> g(QueueLock);
    EscapeArrived.store(true);
  }
  Queued.notify_all();
}

}  // namespace host

void ServePlayerControls() {
  using namespace host;
  std::unique_lock<std::mutex> g(QueueLock);
  for (;;) {
    while (!Keys.empty()) {
      const PlayerKey key = Keys.front();
      Keys.pop_front();
      g.unlock();
      Serve(key);
      g.lock();
    }
    // Paused, the main loop waits here; Escape lets it draw its last frame and end.
    if (!Transport().paused() || EscapeArrived.load()) return;
    Queued.wait(g, [] { return !Keys.empty() || EscapeArrived.load(); });
  }
}
