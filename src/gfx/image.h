// The records every raster operation and loader passes around.
#pragma once
#include <cstdint>

// width x height RGB565 pixels, row-major, pitch = width.
struct Image16 {
  std::int32_t width;
  std::int32_t height;
  std::uint16_t* pixels;
};

// A bare block of 8-bit levels (decoded PCX indices); its size is known to the user.
using Mask8 = std::uint8_t*;

// A 256 x 256 texture in the four forms the triangle fillers use.
struct TextureSet {
  std::uint8_t* indices;  // 256 x 256 palette indices
  std::uint16_t* texels;  // 256 x 256 RGB565 texels
  std::uint16_t* shade;   // 256 light levels x 256 indices
  std::uint16_t* ramp;    // 256-entry grey light ramp
};
