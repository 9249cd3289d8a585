/*
 * Advances both counters on a tick, or neither while stopped; the atomic add cannot write back a
 * stale count over a reset.
 */
#include "assets/frame_clock.h"

std::atomic<std::int32_t> TotalTicks{0};
std::atomic<std::int32_t> SceneTicks{0};

std::atomic<bool> ClockStopped{false};

MusicPlayHandle PlayHandle = 0;

void OnTick() {
  if (ClockStopped.load(std::memory_order_relaxed)) return;
  TotalTicks.fetch_add(1, std::memory_order_relaxed);
  SceneTicks.fetch_add(1, std::memory_order_relaxed);
}
