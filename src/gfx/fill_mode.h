// How a triangle's pixels are filled. The numbers are the ones the show's
// models carry.
#pragma once
#include <cstdint>

enum class FillMode : std::int32_t {
  // One colour, the light ramp's first: a shaded or lit face too dark to texture.
  Flat = 0,
  // The texel as it is.
  Texture = 5,
  // The texel's palette index through the shade row of the face's light level.
  ShadedTexture = 6,
  // The same, with the light walked across the face.
  LitTexture = 7,
  // The texel added onto the frame, each channel saturating.
  Additive = 101,
  // Additive; TransformMesh turns a mesh of this mode into billboards.
  Billboard = 666,
};
