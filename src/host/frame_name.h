// The name the show gives each frame it draws (the player's scene and tick;
// numbers to the host). The page the frame is flipped into carries its name
// to the window, so F12 names the very frame it shows.
#pragma once
#include <cstdint>

struct FrameName {
  int scene = 0;  // 0: no frame named yet
  std::int32_t tick = 0;
};

// The main loop's thread, before it draws the frame.
void NameNextFrame(FrameName name);
