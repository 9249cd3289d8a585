// One pass of the show's main loop, the same for every host: the window's
// loop, the tools' offline show and the browser page each call it once a
// frame, and then let time move on their own way (the window by its timer,
// the offline host by OfflineAdvanceFrame).
#pragma once
#include <cstdint>

// A place in the show: a scene and the SceneTicks it draws at.
struct ShowPlace {
  int scene;          // 1 to 8
  std::int32_t tick;  // SceneTicks
  bool operator==(const ShowPlace&) const = default;
};

// What one pass saw and drew.
struct FramePass {
  bool ended;              // the main loop should stop now (Escape held, or the closing has run its length)
  int scene;               // 1 to 8: the scene whose turn it was
  std::int32_t tick;       // the SceneTicks it drew at
  std::uint32_t position;  // the song's position and row the pass saw
  std::uint32_t row;
};

// The scenes a pass draws: all of them (nullptr), or those the filter passes.
using SceneFilter = bool (*)(int scene);

// The song's status read and the cues tested, the scene drawn (unless the
// filter leaves it out) and the place noted as the last drawn.
FramePass RunFramePass(SceneFilter draws = nullptr);

// The scene and tick of the frame last drawn; safe from any thread.
ShowPlace LastDrawnPlace();

// The show's clock as the player holds it: paused, it stands; and from a
// place set between passes (a seek) until the next pass has drawn it, so that
// the frame is drawn at the place's own tick.
void PauseClock(bool paused);
bool ClockPaused();
void HoldClockUntilDrawn();
// True from HoldClockUntilDrawn until the next pass.
bool PlaceWaiting();
