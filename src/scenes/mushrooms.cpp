// Scene 4: the mushroom grove, environment-mapped caps, the flare riding the
// light, opened by the white mask dissolve.
#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "assets/model_assets.h"
#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/draw_list.h"
#include "engine3d/light.h"
#include "engine3d/load3ds.h"
#include "engine3d/spline.h"
#include "engine3d/transform.h"
#include "gfx/mask.h"
#include "gfx/sprite.h"
#include "platform/cpu.h"
#include "scenes/scene3d.h"
#include "scenes/scenes.h"

namespace {

// Where the light track last put the light; it holds outside the track's keys.
Vec3 ShroomLight = {0, 0, 0};

constexpr std::int32_t MaskTicks = 128;

void MoveShroomLight(std::int32_t tick) {
  SplineEvaluate(LightPathTrack, tick, ShroomLight.x, ShroomLight.y, ShroomLight.z);
}

}  // namespace

void ReplayMushrooms(std::int32_t ticks) {
  ShroomLight = {0, 0, 0};
  RestoreKeyframes(ShroomKeys);
  for (std::int32_t t = 0; t < ticks; ++t) MoveShroomLight(t);
}

void SceneMushrooms() {
  EnterLetterbox();
  if (Cpu.mmx) EndMmx();
  RestoreKeyframes(ShroomKeys);
  FollowCameraTracks();
  MoveShroomLight(SceneTicks);
  LightPosition = TruncatePoint(ShroomLight);
  ShroomMeshes[2].vertices[0] = LightPosition;  // the flare shines where the light is

  for (std::int32_t m = 0; m < ShroomCount; ++m) TransformMesh(ShroomMeshes[m], {1, 1, 1}, {0, 0, 0}, {0, 0, 0});
  BuildDrawList(ShroomMeshes, ShroomCount);
  for (std::int32_t k = DrawList.count - 1; k >= 0; --k) {
    const DrawEntry& e = DrawList.entries[k];
    const Mesh& mesh = ShroomMeshes[e.mesh];
    DrawMeshFace(mesh, e.face, e.mesh == 0 ? FaceMapping::Environment : FaceMapping::Mapped, mesh.texture, mesh.mode);
  }

  DrawSprite(FramePtr, 320, 10, 0, 0, UpStrip, 2);
  DrawSprite(FramePtr, 320, 350, 0, 0, DownStrip, 2);
  std::int32_t t = SceneTicks;
  if (t < MaskTicks) MaskFill(FramePtr, ShroomMask, 0xFFFF, 255 - 2 * t, BandBytes);
  PresentFrame();
}
