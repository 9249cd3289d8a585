/*
 * Ticks go straight into both counters, or into a waiting count while a frame is being drawn,
 * which EndFrameTicks then adds in one step.
 */
#include "assets/frame_clock.h"

#include <mutex>

std::atomic<std::int32_t> TotalTicks{0};
std::atomic<std::int32_t> SceneTicks{0};

std::atomic<bool> ClockStopped{false};

MusicPlayHandle PlayHandle = 0;

namespace {

// Held only for a count, never while a frame is drawn.
std::mutex TickLock;
bool FrameOpen = false;         // under TickLock
std::int32_t TicksWaiting = 0;  // under TickLock

}  // namespace

void OnTick() {
  if (ClockStopped.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> g(TickLock);
  if (FrameOpen) {
    ++TicksWaiting;
    return;
  }
  TotalTicks.fetch_add(1, std::memory_order_relaxed);
  SceneTicks.fetch_add(1, std::memory_order_relaxed);
}

void BeginFrameTicks() {
  std::lock_guard<std::mutex> g(TickLock);
  FrameOpen = true;
}

void EndFrameTicks() {
  std::lock_guard<std::mutex> g(TickLock);
  FrameOpen = false;
  // Added under the lock that OnTick takes, so no tick can slip in between closing the frame and
  // clearing the count.
  TotalTicks.fetch_add(TicksWaiting);
  SceneTicks.fetch_add(TicksWaiting);
  TicksWaiting = 0;
}
