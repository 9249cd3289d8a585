// From float pictures to the show's formats: RGB565 words and 8-bit levels,
// dithered so that gradients and glows show no bands.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "art/canvas.h"

namespace art {

enum class Dither {
  Ordered,    // 4 x 4 Bayer pattern: stable under scaling and warping
  Diffusion,  // Floyd-Steinberg, serpentine: finest, but its grain moves with any edit
};

// Bayer 4 x 4 threshold for a pixel, in (0, 1).
float OrderedThreshold(int x, int y);

// Channels 0 to 1 (clamped) to RGB565. keyed: a pixel that is exactly (0, 0, 0)
// becomes 0 (the transparent key), and no other pixel does (the darkest ones
// become 0001h), so a picture drawn with black as transparent has holes only
// where they were painted.
std::vector<std::uint16_t> ToRgb565(const Canvas& canvas, Dither dither, bool keyed = false);

// Values 0 to 1 (clamped) to levels 0 to 255.
std::vector<std::uint8_t> ToLevels(const Field& field, Dither dither);

// The palette of level pictures: index i is grey i.
std::array<std::uint8_t, 768> GreyPalette();

}  // namespace art
