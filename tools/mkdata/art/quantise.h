// A 256-colour palette for an RGB canvas (median cut, refined by a few rounds of
// k-means) and the canvas mapped onto it, dithered: the PCX textures.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "art/canvas.h"

namespace art {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;        // width x height, row-major
  std::array<std::uint8_t, 768> palette{};  // 256 x (red, green, blue), 8 bits each
};

struct QuantiseOptions {
  int colours = 256;          // 2 to 256; unused entries are black
  bool dither = true;         // Floyd-Steinberg against the palette
  bool reserveBlack = false;  // index 0 is exact black, used by exactly black pixels only
};

IndexedImage Quantise(const Canvas& canvas, const QuantiseOptions& options = {});

}  // namespace art
