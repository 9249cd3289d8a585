/*
 * Poses the camera, places the light, draws faces and fades the picture for the 3D scenes.
 * FollowCameraTracks fills Camera from the tracks, and LightAtEye then takes the eye from it.
 * DrawMeshFace reads projected points, view normals and shades that must already be computed for
 * this frame, and draws into FramePtr. FadeInFromWhite works on that same frame, so it comes after
 * the drawing.
 */
#include "scenes/scene3d.h"

#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/load3ds.h"
#include "engine3d/spline.h"
#include "gfx/blend.h"
#include "gfx/triangle.h"
#include "platform/fixed_point.h"

namespace {

constexpr std::int32_t EnvironmentOffset = 128;
constexpr std::int32_t FadeTicks = 128;

}  // namespace

void FollowCameraTracks() {
  // Roll is a single number, so the track's other two results are dropped.
  double unusedY = 0, unusedZ = 0;
  SplineEvaluate(CameraRollTrack, SceneTicks, Camera.roll, unusedY, unusedZ);
  SplineEvaluate(CameraPathTrack, SceneTicks, Camera.eye.x, Camera.eye.y, Camera.eye.z);
  SplineEvaluate(CameraTargetTrack, SceneTicks, Camera.target.x, Camera.target.y, Camera.target.z);
  CameraUpdate(Camera);
}

Point3i TruncatePoint(const Vec3& p) { return {TruncToInt32(p.x), TruncToInt32(p.y), TruncToInt32(p.z)}; }

void LightAtEye() { LightPosition = TruncatePoint(Camera.eye); }

void FadeInFromWhite() {
  std::int32_t t = SceneTicks;
  // The level runs from 255 at tick 0 to 1 at tick 127; at 128 it would be -1, hence the test.
  if (t < FadeTicks) BlendTowardsWhite(FramePtr, FramePtr, 255 - 2 * t, BandBytes);
}

void DrawMeshFace(const Mesh& mesh, std::int32_t face, FaceMapping mapping, const TextureSet& texture, FillMode mode) {
  const MeshFace& f = mesh.faces[face];
  const ProjectedPoint& a = mesh.projected[f.a];
  const ProjectedPoint& b = mesh.projected[f.b];
  const ProjectedPoint& c = mesh.projected[f.c];
  std::int32_t uv[3][2];
  const std::uint16_t corner[3] = {f.a, f.b, f.c};
  for (int k = 0; k < 3; ++k) {
    if (mapping == FaceMapping::Mapped) {
      uv[k][0] = mesh.mapping[corner[k]].u;
      uv[k][1] = mesh.mapping[corner[k]].v;
    } else {
      // The offset moves a normal component of 0 to texture coordinate 128.
      uv[k][0] = mesh.viewNormals[corner[k]].x + EnvironmentOffset;
      uv[k][1] = mesh.viewNormals[corner[k]].y + EnvironmentOffset;
    }
  }
  DrawTriangle(FramePtr, texture, a.sx, a.sy, b.sx, b.sy, c.sx, c.sy, uv[0][0], uv[0][1], uv[1][0], uv[1][1], uv[2][0],
               uv[2][1], mesh.shade[f.a], mesh.shade[f.b], mesh.shade[f.c], mode);
}
