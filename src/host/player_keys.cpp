/*
 * Carries the player's actions from the window thread to the main loop's thread through a deque
 * under QueueLock. Serve turns each one into calls on the registered transport or on the listening
 * volume. ServePlayerControls drains the deque and returns while the show runs; paused, it sleeps
 * on Queued until another key or Escape comes. EscapeArrived is never cleared here, so after
 * Escape no later pause waits again.
 */
#include "host/player_keys.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "host/host.h"
#include "host/player_transport.h"

namespace host {

namespace {

// Never destroyed: exit() may run while the window thread still queues.
std::mutex& QueueLock = *new std::mutex;
std::condition_variable& Queued = *new std::condition_variable;
std::deque<PlayerKey>& Keys = *new std::deque<PlayerKey>;
std::atomic<bool> EscapeArrived{false};
// True only while the pause in force came from losing the focus, so that regaining it does not end
// a pause the player chose.
bool PausedByFocus = false;     // main thread only
constexpr int VolumeStep = 10;  // percent

void Serve(const PlayerKey& key) {
  const ShowPlace now = Transport().place();
  switch (key.action) {
    case PlayerAction::PauseResume:
      // The player's own key takes the pause over: a later FocusGained leaves it alone.
      PausedByFocus = false;
      Transport().pause(!Transport().paused());
      break;
    case PlayerAction::Step:
      // One tick on within the scene: from scene 3, tick 41 to tick 42.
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
      std::fprintf(stderr, "vyr: volume %d %%\n", ListeningVolume());
      break;
    case PlayerAction::Mute:
      SetMuted(!ListeningMuted());
      std::fprintf(stderr, "vyr: sound %s\n", ListeningMuted() ? "muted" : "on");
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
    case PlayerAction::None: break;
  }
}

}  // namespace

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
    // Set under the lock although atomic: otherwise it could fall between the waiter's check and
    // its sleep, and the wake-up would be lost.
    EscapeArrived.store(true);
  }
  Queued.notify_all();
}

}  // namespace host

void host::ServeQueuedPlayerKeys() {
  std::unique_lock<std::mutex> g(QueueLock);
  while (!Keys.empty()) {
    const PlayerKey key = Keys.front();
    Keys.pop_front();
    // Unlocked while serving, so the window thread can go on queueing during a slow seek or
    // reload; the loop then picks up what it added.
    g.unlock();
    Serve(key);
    g.lock();
  }
}

void ServePlayerControls() {
  using namespace host;
  for (;;) {
    ServeQueuedPlayerKeys();
    // Paused, the main loop waits here; Escape lets it draw its last frame and end.
    if (!Transport().paused() || EscapeArrived.load()) return;
    std::unique_lock<std::mutex> g(QueueLock);
    Queued.wait(g, [] { return !Keys.empty() || EscapeArrived.load(); });
  }
}
