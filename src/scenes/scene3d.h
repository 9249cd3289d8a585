// What the three 3D scenes do alike: put the camera where the tracks say, and
// draw the sorted faces.
#pragma once
#include <cstdint>

#include "engine3d/mesh.h"
#include "engine3d/vec_math.h"
#include "gfx/image.h"

// Camera roll, eye and target from the keyframe globals at SceneTicks (each read
// afresh), then CameraUpdate.
void FollowCameraTracks();

// The light at the camera's eye, each component truncated toward zero.
void LightAtEye();

// Over its first 128 ticks a scene rises out of white: the band drawn so far
// is blended toward white, fully at tick 0, less by 2/255 a tick.
void FadeInFromWhite();

// Whole-number world position, truncated toward zero.
Point3i TruncatePoint(const Vec3& p);

// One face of the draw list with DrawTriangle: mapped (the mesh's mapping
// coordinates) or environment-mapped (view normals plus 128).
enum class FaceMapping { Mapped, Environment };
void DrawMeshFace(const Mesh& mesh, std::int32_t face, FaceMapping mapping, const TextureSet& texture, FillMode mode);
