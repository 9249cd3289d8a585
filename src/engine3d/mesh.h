// The unit of everything the 3D engine does: geometry from the 3DS loader,
// texture, mode and flags from the asset preparation, and the per-frame
// projection, normals and shades the pipeline writes.
#pragma once
#include <cstdint>

#include "engine3d/spline.h"
#include "engine3d/vec_math.h"
#include "gfx/fill_mode.h"
#include "gfx/image.h"

constexpr std::int32_t MeshVertexCapacity = 1501;
constexpr std::int32_t MeshFaceCapacity = 2501;
constexpr std::int32_t MeshNameLength = 255;

struct Point3i {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
};

struct ProjectedPoint {
  std::int32_t sx;  // screen pixels
  std::int32_t sy;
  std::int32_t z;  // view-space depth
};

struct MeshFace {
  std::uint16_t a;
  std::uint16_t b;
  std::uint16_t c;
};

struct MapCoord {
  std::int32_t u;  // 0 to 255
  std::int32_t v;
};

struct Mesh {
  std::int32_t vertexCount;
  std::int32_t faceCount;
  std::int32_t mappingCount;
  Point3i vertices[MeshVertexCapacity];
  ProjectedPoint projected[MeshVertexCapacity];
  MeshFace faces[MeshFaceCapacity];
  Point3i faceNormals[MeshFaceCapacity];
  Point3i vertexNormals[MeshVertexCapacity];  // length 127
  Point3i viewNormals[MeshVertexCapacity];
  MapCoord mapping[MeshVertexCapacity];  // by vertex
  std::uint8_t shade[MeshVertexCapacity];
  Point3i boxCorners[8];
  Vec3 centre;
  SplineTrack pathTrack;
  bool cullByBox;
  bool visible;
  bool keepFarFaces;
  TextureSet texture;
  FillMode mode;
  char name[MeshNameLength + 1];  // upper case
};
