/*
 * Hands keys from the window thread to the main loop through one locked list; a condition variable
 * wakes a paused loop, and Ended shuts the queue until ResetPlayerKeys.
 */
#include "player/player_keys.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace player {

namespace {

// Never destroyed: exit() may run while the window thread still queues.
std::mutex& QueueLock = *new std::mutex;
std::condition_variable& Queued = *new std::condition_variable;
std::vector<PlayerKey>& Keys = *new std::vector<PlayerKey>;
bool Ended = false;  // under QueueLock
std::atomic<std::uint32_t> Takes{0};

}  // namespace

void QueuePlayerKey(PlayerKey key) {
  {
    std::lock_guard<std::mutex> g(QueueLock);
    // Tested under the lock, so no key slips in after EndPlayerKeys has cleared the list.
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
  // Counted even when no key was queued, since it measures passes, not keys.
  Takes.fetch_add(1, std::memory_order_relaxed);
  return taken;
}

std::uint32_t PlayerKeysTaken() { return Takes.load(std::memory_order_relaxed); }

void WaitForPlayerKey() {
  std::unique_lock<std::mutex> g(QueueLock);
  // The condition also covers a key queued before the wait began, and spurious wake-ups.
  Queued.wait(g, [] { return !Keys.empty() || Ended; });
}

void ResetPlayerKeys() {
  std::lock_guard<std::mutex> g(QueueLock);
  Keys.clear();
  Ended = false;
}

}  // namespace player
