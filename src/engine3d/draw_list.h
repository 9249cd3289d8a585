// The faces of one frame, gathered from every mesh and sorted by depth; the
// scenes draw it from the last entry (farthest) to the first.
#pragma once
#include <cstdint>

#include "engine3d/mesh.h"

constexpr std::int32_t DrawListCapacity = 10001;

struct DrawEntry {
  std::uint16_t mesh;
  std::uint16_t face;
};

struct DrawListTable {
  std::int32_t count;
  std::int32_t keys[DrawListCapacity];  // average view depth of the face
  DrawEntry entries[DrawListCapacity];  // parallel to keys
};

extern DrawListTable DrawList;

// Keeps the faces of meshes[0 .. count-1] that lie in front of the eye, face the
// camera and touch the screen; faces past the capacity are left out.
void BuildDrawList(const Mesh* meshes, std::int32_t count);
