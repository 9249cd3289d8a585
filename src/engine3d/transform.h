// Per-mesh work of the pipeline: normals once after loading, then every frame
// the move into view space, the projection, the box test and the lighting.
#pragma once
#include <cstdint>

#include "engine3d/mesh.h"
#include "engine3d/vec_math.h"

constexpr std::int32_t FocalFactor = 512;
constexpr std::int32_t FarDistance = 25000;
constexpr std::int32_t BillboardSize = 100000;
constexpr std::int32_t VertexNormalLength = 127;
// A billboard vertex owns four corner entries of projected.
constexpr std::int32_t BillboardVertexCapacity = MeshVertexCapacity / 4;

void ComputeMeshNormals(Mesh& mesh);
// Object placement: scale, then rotation by angles (radians), then translation
// to position; then the global Camera. Reads ScreenWidth and ScreenHeight.
void TransformMesh(Mesh& mesh, Vec3 scale, Vec3 angles, Vec3 position);
