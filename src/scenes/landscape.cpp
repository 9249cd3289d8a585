// Scene 5: the flight over the island, lit from the camera, the mushrooms
// with their highlight pass, faded in from white.
#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "assets/model_assets.h"
#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/draw_list.h"
#include "engine3d/light.h"
#include "engine3d/spline.h"
#include "engine3d/transform.h"
#include "gfx/sprite.h"
#include "platform/cpu.h"
#include "scenes/scene3d.h"
#include "scenes/scenes.h"

namespace {

// The drifting mushroom's sampled place (its box centre); it holds outside the
// keys of its track.
Vec3 DrifterPosition = {0, 0, 0};

constexpr std::int32_t Drifter = 65;
constexpr std::int32_t FarSea = 69;

void MoveDrifter(std::int32_t tick) {
  SplineEvaluate(LandMeshes[Drifter].pathTrack, tick, DrifterPosition.x, DrifterPosition.y, DrifterPosition.z);
}

}  // namespace

void ReplayLandscape(std::int32_t ticks) {
  DrifterPosition = {0, 0, 0};
  for (std::int32_t t = 0; t < ticks; ++t) MoveDrifter(t);
}

void SceneLandscape() {
  EnterLetterbox();
  LightIntensity = 2000;
  AmbientLevel = 150;
  if (Cpu.mmx) EndMmx();
  RestoreKeyframes(LandKeys);
  FollowCameraTracks();
  LightAtEye();

  for (std::int32_t m = 0; m < LandCount; ++m) TransformMesh(LandMeshes[m], {1, 1, 1}, {0, 0, 0}, {0, 0, 0});
  Mesh& drifter = LandMeshes[Drifter];
  MoveDrifter(SceneTicks);
  TransformMesh(drifter, {1, 1, 1}, {0, 0, 0},
                {DrifterPosition.x - drifter.centre.x, DrifterPosition.y - drifter.centre.y,
                 DrifterPosition.z - drifter.centre.z});
  BuildDrawList(LandMeshes, LandCount);

  for (std::int32_t k = DrawList.count - 1; k >= 0; --k) {
    const DrawEntry& e = DrawList.entries[k];
    const Mesh& mesh = LandMeshes[e.mesh];
    DrawMeshFace(mesh, e.face, FaceMapping::Mapped, mesh.texture, mesh.mode);
    // The mushrooms get their highlight at once, before the next face.
    if (e.mesh > 64 && e.mesh != FarSea)
      DrawMeshFace(mesh, e.face, FaceMapping::Environment, LandTextures[3], FillMode::Additive);
  }

  DrawSprite(FramePtr, 320, 10, 0, 0, UpStrip, 2);
  DrawSprite(FramePtr, 320, 350, 0, 0, DownStrip, 2);
  FadeInFromWhite();
  PresentFrame();
}
