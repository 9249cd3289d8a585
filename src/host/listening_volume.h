// Inside the host: the listener's own volume and mute, on top of the show's
// mix. They act on what the sound device plays, never on the song or on a
// capture, so every picture and every recorded sample stays the show's.
#pragma once
#include <cstddef>
#include <cstdint>

namespace host {

constexpr int FullVolume = 100;

// Scales interleaved 16-bit samples to percent of their level (0 to 100),
// rounding toward zero; muted, or at 0, they become silence.
void ScaleForListener(std::int16_t* samples, std::size_t count, int percent, bool muted);

}  // namespace host
