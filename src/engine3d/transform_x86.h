// What the meshes' vertex transform shares with its kernel for 512-bit
// registers (transform_x86.cpp); not for use outside them.
#pragma once
#include <cstdint>

#include "engine3d/mesh.h"
#include "platform/lanes.h"

// Keeps the cosine term in integers: t is 512 x cos / distance.
constexpr std::int32_t LightScale = 512;

struct FixedMatrix {
  std::int32_t m[16];
};

#if defined(VYR_X86)
constexpr std::int32_t VertexLanes = 16;

// Sixteen vertices from first on, as TransformMesh does them one by one: the
// lanes work out every value; the stores then follow its conditions, so that
// what it leaves alone stays as it was.
VYR_LANES512_TARGET void TransformSixteen(Mesh& mesh, std::int32_t first, const FixedMatrix& mi, const FixedMatrix& ni,
                                          const Point3i& lv, std::int32_t cx, std::int32_t cy);
#endif
