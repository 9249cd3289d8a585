// One pass of the show's main loop, the same for every host: the window's
// loop, the tools' offline show and the browser page each call it once a
// frame, and then let time move on their own way (the window by its timer,
// the offline host by OfflineAdvanceFrame).
#pragma once
#include <cstdint>

#include "host/player_transport.h"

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
// Notes a frame drawn outside a pass (the show's first, before any pass).
void NoteFrameDrawn(ShowPlace place);
