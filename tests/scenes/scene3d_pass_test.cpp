// The 3D scenes' frames equal to their drawing pass written out here, on
// whatever models the data holds: the camera and light from the scene's
// keyframe copy, each mesh moved into view, the draw list walked from the
// farthest face, each face with its mesh's mapping, texture and mode, then the
// strips and the white. The pipeline's pieces (TransformMesh, BuildDrawList,
// DrawTriangle) are proven on their own; this proves how each scene uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "assets/model_assets.h"
#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/draw_list.h"
#include "engine3d/light.h"
#include "engine3d/transform.h"
#include "gfx/blend.h"
#include "gfx/mask.h"
#include "gfx/sprite.h"
#include "gfx/triangle.h"
#include "platform/fixed_point.h"
#include "scene_setup.h"
#include "scenes/scenes.h"

namespace {

using Band = std::vector<std::uint16_t>;
// What a pixel that nothing draws keeps from before the frame.
constexpr std::uint16_t Before = 0x39E7;
constexpr Vec3 Unit = {1, 1, 1};
constexpr Vec3 Zero = {0, 0, 0};

Point3i Truncated(const Vec3& p) { return {TruncToInt32(p.x), TruncToInt32(p.y), TruncToInt32(p.z)}; }

// One frame of a 3D scene as written out here, drawn into its own band with
// copies of the scene's meshes taken before the scene's frame (a vertex at or
// behind the eye keeps its screen point from the frame before).
class Pass {
 public:
  Pass(const Mesh* meshes, std::int32_t count, std::int32_t tick)
      : meshes_(meshes, meshes + count), band_(BandPixels, Before), tick_(tick) {}

  Band& band() { return band_; }
  Mesh& mesh(std::int32_t m) { return meshes_[static_cast<std::size_t>(m)]; }
  std::int32_t tick() const { return tick_; }
  // Texture coordinates handed on outside the 256 x 256 texture.
  int outside() const { return outside_; }

  void FollowKeys(const KeyframeSet& keys) {
    Camera = keys.camera;
    double unused = 0;
    SplineEvaluate(keys.cameraRoll, tick_, Camera.roll, unused, unused);
    SplineEvaluate(keys.cameraPath, tick_, Camera.eye.x, Camera.eye.y, Camera.eye.z);
    SplineEvaluate(keys.cameraTarget, tick_, Camera.target.x, Camera.target.y, Camera.target.z);
    CameraUpdate(Camera);
  }

  void TransformAll() {
    for (Mesh& m : meshes_) TransformMesh(m, Unit, Zero, Zero);
  }

  // Draws the list farthest first; face(mesh index, mesh, face) draws one entry.
  template <typename DrawEntryFn>
  void DrawSorted(DrawEntryFn face) {
    BuildDrawList(meshes_.data(), static_cast<std::int32_t>(meshes_.size()));
    drawn_.assign(meshes_.size(), 0);
    for (std::int32_t k = DrawList.count - 1; k >= 0; --k) {
      const DrawEntry& e = DrawList.entries[k];
      ++drawn_[e.mesh];
      face(e.mesh, meshes_[e.mesh], e.face);
    }
  }
  int Drawn(std::int32_t m) const { return drawn_[static_cast<std::size_t>(m)]; }

  void Face(const Mesh& m, std::int32_t face, bool environment, const TextureSet& texture, FillMode mode) {
    const MeshFace& f = m.faces[face];
    const std::uint16_t corner[3] = {f.a, f.b, f.c};
    std::int32_t u[3], v[3];
    for (int k = 0; k < 3; ++k) {
      u[k] = environment ? m.viewNormals[corner[k]].x + 128 : m.mapping[corner[k]].u;
      v[k] = environment ? m.viewNormals[corner[k]].y + 128 : m.mapping[corner[k]].v;
      outside_ += u[k] < 0 || u[k] > 255 || v[k] < 0 || v[k] > 255;
    }
    const ProjectedPoint& a = m.projected[f.a];
    const ProjectedPoint& b = m.projected[f.b];
    const ProjectedPoint& c = m.projected[f.c];
    DrawTriangle(band_.data(), texture, a.sx, a.sy, b.sx, b.sy, c.sx, c.sy, u[0], v[0], u[1], v[1], u[2], v[2],
                 m.shade[f.a], m.shade[f.b], m.shade[f.c], mode);
  }

  void Strips() {
    DrawSprite(band_.data(), 320, 10, 0, 0, UpStrip, 2);
    DrawSprite(band_.data(), 320, 350, 0, 0, DownStrip, 2);
  }

  void FadeFromWhite() {
    if (tick_ < 128) BlendFrames(band_.data(), band_.data(), WhiteFrame, 255 - 2 * tick_, BandBytes);
  }

 private:
  std::vector<Mesh> meshes_;
  Band band_;
  std::int32_t tick_;
  std::vector<int> drawn_;
  int outside_ = 0;
};

// The mushroom grove: the light on its track with the flare on it, the caps
// (mesh 0) environment-mapped, the stems and the flare mapped, the lighting
// left by the asset preparation, the mask dissolve.
void MushroomPass(Pass& p) {
  LightIntensity = 400;
  AmbientLevel = 130;
  p.FollowKeys(ShroomKeys);
  Vec3 light = {0, 0, 0};
  SplineEvaluate(ShroomKeys.lightPath, p.tick(), light.x, light.y, light.z);
  LightPosition = Truncated(light);
  p.mesh(2).vertices[0] = LightPosition;
  p.TransformAll();
  p.DrawSorted([&p](std::int32_t m, const Mesh& mesh, std::int32_t face) {
    p.Face(mesh, face, m == 0, mesh.texture, mesh.mode);
  });
  p.Strips();
  if (p.tick() < 128) MaskFill(p.band().data(), ShroomMask, 0xFFFF, 255 - 2 * p.tick(), BandBytes);
}

constexpr std::int32_t Drifter = 65;

// The landscape: the light at the eye, the drifting mushroom's box centre on
// its own track, the mushrooms (65 to 68) highlighted right after each face.
void LandscapePass(Pass& p) {
  LightIntensity = 2000;
  AmbientLevel = 150;
  p.FollowKeys(LandKeys);
  LightPosition = Truncated(Camera.eye);
  p.TransformAll();
  Mesh& drifter = p.mesh(Drifter);
  Vec3 at = {0, 0, 0};
  SplineEvaluate(drifter.pathTrack, p.tick(), at.x, at.y, at.z);
  TransformMesh(drifter, Unit, Zero, {at.x - drifter.centre.x, at.y - drifter.centre.y, at.z - drifter.centre.z});
  p.DrawSorted([&p](std::int32_t m, const Mesh& mesh, std::int32_t face) {
    p.Face(mesh, face, false, mesh.texture, mesh.mode);
    if (m >= 65 && m <= 68) p.Face(mesh, face, true, LandTextures[3], FillMode::Additive);
  });
  p.Strips();
  p.FadeFromWhite();
}

// The greetings: black behind the panels, every face mapped and lit.
void GreetingsPass(Pass& p) {
  LightIntensity = 400;
  AmbientLevel = 80;
  std::fill(p.band().begin(), p.band().end(), 0);
  p.FollowKeys(GreetKeys);
  LightPosition = Truncated(Camera.eye);
  p.TransformAll();
  p.DrawSorted([&p](std::int32_t, const Mesh& mesh, std::int32_t face) {
    p.Face(mesh, face, false, mesh.texture, FillMode::LitTexture);
  });
  p.FadeFromWhite();
}

// Ticks where the given track writes, so that what the scene holds from frames
// before does not matter: each wanted tick moved into [first key, last key).
std::vector<std::int32_t> TicksOnTrack(const SplineTrack& track, std::initializer_list<std::int32_t> wanted) {
  std::vector<std::int32_t> ticks;
  if (track.count < 2) return std::vector<std::int32_t>(wanted);
  for (std::int32_t t : wanted)
    ticks.push_back(std::clamp(t, track.keys[0].time, track.keys[track.count - 1].time - 1));
  return ticks;
}

// The first tick on the track, every 30, at which the pass draws mesh m: the
// flare is in view only now and then, wherever the data puts light and eye.
std::int32_t TickShowing(const Mesh* meshes, std::int32_t count, void (*draw)(Pass&), const SplineTrack& track,
                         std::int32_t m) {
  const std::int32_t first = track.count ? track.keys[0].time : 0;
  const std::int32_t last = track.count ? track.keys[track.count - 1].time - 1 : 0;
  for (std::int32_t tick = first; tick <= last; tick += 30) {
    Pass pass(meshes, count, tick);
    ScreenWidth = 640;
    ScreenHeight = 360;
    draw(pass);
    ScreenHeight = 480;
    if (pass.Drawn(m)) return tick;
  }
  return first;
}

struct SceneCase {
  const char* name;
  SceneProcedure proc;
  Mesh* meshes;
  const std::int32_t* count;
  void (*pass)(Pass&);
  std::vector<std::int32_t> ticks;
  // Groups of meshes (first, last) of which one at least must show at some tick.
  std::vector<std::pair<std::int32_t, std::int32_t>> roles;
};

class Scene3dPass : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartShowOnce(); }

  static void Check(const SceneCase& c) {
    SCOPED_TRACE(c.name);
    std::vector<int> shown(static_cast<std::size_t>(*c.count), 0);
    for (std::int32_t tick : c.ticks) {
      SCOPED_TRACE(tick);
      Pass pass(c.meshes, *c.count, tick);
      std::fill_n(FramePtr + 60 * 640, BandPixels, Before);
      Band scene = DrawAt(c.proc, tick);
      ScreenWidth = 640;
      ScreenHeight = 360;
      c.pass(pass);
      ScreenHeight = 480;
      EXPECT_EQ(pass.outside(), 0);
      std::size_t differ = 0;
      for (std::size_t k = 0; k < scene.size(); ++k) differ += scene[k] != pass.band()[k];
      EXPECT_EQ(differ, 0u);
      for (std::size_t m = 0; m < shown.size(); ++m) shown[m] += pass.Drawn(static_cast<std::int32_t>(m));
    }
    // Otherwise the frames could not tell a slip in that mesh's drawing.
    for (auto [first, last] : c.roles)
      EXPECT_GT(std::accumulate(shown.begin() + first, shown.begin() + last + 1, 0), 0)
          << "meshes " << first << " to " << last << " never drawn";
  }
};

TEST_F(Scene3dPass, MushroomsAreTheirDrawingPass) {
  SetDefaultLighting();  // what the show has when the scene starts
  // The dissolve goes by the mask levels: a graded mask shows its threshold.
  std::vector<std::uint8_t> mask(ShroomMask, ShroomMask + BandPixels);
  for (std::uint32_t k = 0; k < BandPixels; ++k) ShroomMask[k] = static_cast<std::uint8_t>(k * 7 / 3);
  std::vector<std::int32_t> ticks = TicksOnTrack(ShroomKeys.lightPath, {40, 900});
  ticks.push_back(TickShowing(ShroomMeshes, ShroomCount, MushroomPass, ShroomKeys.lightPath, 2));
  Check({"mushrooms", SceneMushrooms, ShroomMeshes, &ShroomCount, MushroomPass, ticks, {{0, 0}, {1, 1}, {2, 2}}});
  std::copy(mask.begin(), mask.end(), ShroomMask);
}

TEST_F(Scene3dPass, LandscapeIsItsDrawingPass) {
  ASSERT_GT(LandCount, Drifter);
  Check({"landscape",
         SceneLandscape,
         LandMeshes,
         &LandCount,
         LandscapePass,
         TicksOnTrack(LandMeshes[Drifter].pathTrack, {64, 1500, 3000}),
         {{0, 63}, {Drifter, Drifter}}});
}

TEST_F(Scene3dPass, GreetingsAreTheirDrawingPass) {
  Check({"greetings", SceneGreetings, GreetMeshes, &GreetCount, GreetingsPass, {64, 500, 1200}, {{0, GreetCount - 1}}});
}

}  // namespace
