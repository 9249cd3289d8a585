// Inside the player: Tab's overlay, a few lines about the show over the
// window's picture. The driver hands the lines over; the window thread draws
// them into its copy of the picture, never into the card's memory, so F12's
// picture and every capture stay the show's own.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace player {

// Any thread: whether the overlay is shown (off at start).
bool OverlayShown();
void ToggleOverlay();

// From the main loop's thread, after each frame while the overlay is shown:
// its lines, separated by '\n'.
void SetOverlayText(const std::string& lines);

// The window thread's side: a picture shown now, and the whole text to draw
// (the driver's lines and the rate of pictures shown; empty when off).
void NotePictureShown(std::chrono::steady_clock::time_point when);
std::string OverlayTextNow(std::chrono::steady_clock::time_point now);

// Draws the text, each line under the last, on a darkened box at the top left
// of the picture's lines from `top` on (`pitch` pixels wide).
void DrawOverlay(std::uint16_t* picture, int pitch, int top, const std::string& text);

}  // namespace player
