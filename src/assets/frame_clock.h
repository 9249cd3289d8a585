// The show's time base: two counters advanced 60 times a second by OnTick,
// which runs on the music timer's thread. The main loop only resets and reads
// them; each is atomic so no tick is lost against a reset.
#pragma once
#include <atomic>
#include <cstdint>

#include "music/music.h"

extern std::atomic<std::int32_t> TotalTicks;  // since the main loop started
extern std::atomic<std::int32_t> SceneTicks;  // since the current scene was switched in

// Set while the player holds the show: OnTick counts nothing.
extern std::atomic<bool> ClockStopped;

void OnTick();

// Brackets the drawing of one frame: ticks that come meanwhile are counted
// at its end, so each frame is drawn at the one tick it began with (and
// stands for that tick when the player pauses or saves it).
void BeginFrameTicks();
void EndFrameTicks();

// The song playing, whose timer runs the clock; the closing fades its channels.
extern MusicPlayHandle PlayHandle;
