// Scene 7: the greeting panels on black, the camera turning from one to the
// next, faded in from white.
#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "assets/model_assets.h"
#include "display/display.h"
#include "engine3d/draw_list.h"
#include "engine3d/light.h"
#include "engine3d/transform.h"
#include "platform/cpu.h"
#include "scenes/scene3d.h"
#include "scenes/scenes.h"

void SceneGreetings() {
  LightIntensity = 400;
  AmbientLevel = 80;
  EnterLetterbox();
  FastZero(FramePtr, BandBytes);
  if (Cpu.mmx) EndMmx();
  RestoreKeyframes(GreetKeys);
  FollowCameraTracks();
  // Reads the eye that FollowCameraTracks has just set, so the two calls cannot change places.
  LightAtEye();

  for (std::int32_t m = 0; m < GreetCount; ++m) TransformMesh(GreetMeshes[m], {1, 1, 1}, {0, 0, 0}, {0, 0, 0});
  BuildDrawList(GreetMeshes, GreetCount);
  // Walked from the last entry to the first, so entry 0 is drawn last and lies over whatever it
  // overlaps.
  for (std::int32_t k = DrawList.count - 1; k >= 0; --k) {
    const DrawEntry& e = DrawList.entries[k];
    const Mesh& mesh = GreetMeshes[e.mesh];
    DrawMeshFace(mesh, e.face, FaceMapping::Mapped, mesh.texture, FillMode::LitTexture);
  }

  // Blends the frame in place, so it has to follow the last face.
  FadeInFromWhite();
  PresentFrame();
}
