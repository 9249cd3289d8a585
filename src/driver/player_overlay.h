// The lines of the player's overlay (Tab in the window): where the show and
// the song are, and what drawing a frame costs. Composed on the main loop's
// thread, and only while the overlay is shown.
#pragma once
#include <cstdint>

// The processor time the main loop's thread spent on its last pass.
void NoteFrameCost(double milliseconds);
// After each frame drawn, at that frame's scene and tick.
void UpdatePlayerOverlay(int scene, std::int32_t tick);
