// The model steps of the load order, on the delivered data and on small files
// of our own where the delivered data cannot show an edge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "archive/archive_file.h"
#include "archive/memory_stream.h"
#include "assets/model_assets.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/load3ds.h"
#include "writers/byte_writer.h"
#include "writers/tds_writer.h"

namespace fs = std::filesystem;

namespace {

// The steps read the build's data archive; plain files in the working folder
// come first, so a test can put a model of its own in front of the archive's.
class ModelAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AllocateStreamBuffer();
    dir = new fs::path(fs::temp_directory_path() / ("vyr-models-" + std::to_string(getpid())));
    fs::create_directories(*dir / "land");
    fs::create_directories(*dir / "greetz");
    fs::create_directories(*dir / "shrooms");
    fs::current_path(*dir);
    ASSERT_NE(OpenArchive((std::string(VYR_BUILD_DIR) + "/vyr.dat").c_str()), nullptr);
  }
  static void TearDownTestSuite() {
    CloseAllArchives();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(*dir);
  }
  void TearDown() override {
    for (const char* name : {"land/land.3ds", "greetz/greetz.3ds", "shrooms/pilz.3ds"}) fs::remove(*dir / name);
  }
  static void Put(const char* name, const TdsScene& scene) {
    ASSERT_TRUE(WriteFileBytes((*dir / name).string(), WriteTds(scene)));
  }

  static fs::path* dir;
};
fs::path* ModelAssets::dir = nullptr;

bool SameTexture(const TextureSet& a, const TextureSet& b) {
  return a.indices == b.indices && a.texels == b.texels && a.shade == b.shade && a.ramp == b.ramp;
}

bool SameTrack(const SplineTrack& a, const SplineTrack& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TdsMesh Triangle(const char* name, float x) {
  return {name, {{x, 0, 0}, {x + 10, 0, 0}, {x, 10, 0}}, {{0, 1, 2}}, {{0, 0}, {1, 0}, {0, 1}}};
}

TEST_F(ModelAssets, TheMushroomsGetTheFlareBillboardAsTheirThirdMesh) {
  LoadMushroomModels();
  ASSERT_EQ(ShroomCount, 3);
  const Mesh& flare = ShroomMeshes[2];
  EXPECT_EQ(flare.vertexCount, 1);
  EXPECT_EQ(flare.faceCount, 2);
  EXPECT_EQ(flare.mode, FillMode::Billboard);
  EXPECT_FALSE(flare.keepFarFaces);
  EXPECT_TRUE(SameTexture(flare.texture, ShroomTextures[2]));
  const MeshFace faces[2] = {{1, 3, 2}, {0, 1, 2}};
  const MapCoord corners[4] = {{0, 0}, {255, 0}, {0, 255}, {255, 255}};
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(flare.faces[f].a, faces[f].a);
    EXPECT_EQ(flare.faces[f].b, faces[f].b);
    EXPECT_EQ(flare.faces[f].c, faces[f].c);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(flare.mapping[k].u, corners[k].u);
    EXPECT_EQ(flare.mapping[k].v, corners[k].v);
  }
  // The caps carry "pilz_p", the stems and ground "pilz_b": the other way
  // round from the order the textures load in.
  EXPECT_TRUE(SameTexture(ShroomMeshes[0].texture, ShroomTextures[1]));
  EXPECT_TRUE(SameTexture(ShroomMeshes[1].texture, ShroomTextures[0]));
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(ShroomMeshes[m].mode, FillMode::LitTexture);
    EXPECT_TRUE(ShroomMeshes[m].keepFarFaces);
    EXPECT_FALSE(ShroomMeshes[m].cullByBox);
    EXPECT_NE(
        ShroomMeshes[m].vertexNormals[0].x | ShroomMeshes[m].vertexNormals[0].y | ShroomMeshes[m].vertexNormals[0].z,
        0);
  }
  // The keyframe copy is what the file left in the globals.
  EXPECT_TRUE(SameTrack(ShroomKeys.cameraPath, CameraPathTrack));
  EXPECT_TRUE(SameTrack(ShroomKeys.lightPath, LightPathTrack));
  EXPECT_GT(ShroomKeys.lightPath.count, 1);
}

TEST_F(ModelAssets, AMushroomFileWithAThirdMeshStillLeavesThreeMeshes) {
  TdsScene scene;
  scene.meshes = {Triangle("a", 0), Triangle("b", 20), Triangle("c", 40)};
  Put("shrooms/pilz.3ds", scene);
  LoadMushroomModels();
  ASSERT_EQ(ShroomMeshes[0].vertexCount, 3);  // our file, not the archive's
  // The store holds three: the billboard takes the third mesh's place.
  EXPECT_EQ(ShroomCount, 3);
  EXPECT_EQ(ShroomMeshes[2].mode, FillMode::Billboard);
  EXPECT_EQ(ShroomMeshes[2].vertexCount, 1);
}

TEST_F(ModelAssets, DefaultLightingIsTheMushroomScenes) {
  LightIntensity = 0;
  AmbientLevel = 0;
  SetDefaultLighting();
  EXPECT_EQ(LightIntensity, 400);
  EXPECT_EQ(AmbientLevel, 130);
}

TEST_F(ModelAssets, LandscapeMeshesGetTheirTexturesModesAndFlagsByIndex) {
  LoadLandscapeModels();
  ASSERT_EQ(LandCount, 70);
  struct Role {
    int first, last, texture;
    FillMode mode;
  } roles[] = {{0, 63, 0, FillMode::ShadedTexture},
               {64, 64, 1, FillMode::Additive},
               {65, 68, 2, FillMode::Texture},
               {69, 69, 1, FillMode::Texture}};
  for (const Role& r : roles)
    for (int m = r.first; m <= r.last; ++m) {
      SCOPED_TRACE(m);
      EXPECT_TRUE(SameTexture(LandMeshes[m].texture, LandTextures[r.texture]));
      EXPECT_EQ(LandMeshes[m].mode, r.mode);
      EXPECT_TRUE(LandMeshes[m].cullByBox);
      EXPECT_EQ(LandMeshes[m].keepFarFaces, m == 69);
    }
  // The highlight texture is the scene's own: no mesh carries it.
  for (int m = 0; m < 70; ++m) EXPECT_FALSE(SameTexture(LandMeshes[m].texture, LandTextures[3]));
  EXPECT_GT(LandMeshes[65].pathTrack.count, 1);
  EXPECT_TRUE(SameTrack(LandKeys.cameraRoll, CameraRollTrack));
}

TEST_F(ModelAssets, GreetingMeshesEachCarryTheirOwnPanel) {
  LoadLandscapeModels();
  LoadGreetingModels();
  ASSERT_EQ(GreetCount, 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(SameTexture(GreetMeshes[k].texture, GreetTextures[k]));
    EXPECT_EQ(GreetMeshes[k].mode, FillMode::LitTexture);
    EXPECT_TRUE(GreetMeshes[k].keepFarFaces);
    EXPECT_FALSE(GreetMeshes[k].cullByBox);
  }
  for (int k = 1; k < 4; ++k) EXPECT_FALSE(SameTexture(GreetTextures[k], GreetTextures[0]));
}

// No camera reset comes before the greetings file: one without a camera
// keeps the one the landscape file set.
TEST_F(ModelAssets, AGreetingsFileWithoutACameraKeepsTheLandscapesCamera) {
  TdsScene land;
  land.meshes = {Triangle("ground", 0)};
  land.cameras = {{"cam", {100, -2000, 300}, {50, 0, 0}, 12.5f, 35.0f}};
  Put("land/land.3ds", land);
  TdsScene greet;
  greet.meshes = {Triangle("panel", 0)};
  Put("greetz/greetz.3ds", greet);
  LoadLandscapeModels();
  LoadGreetingModels();
  EXPECT_EQ(LandKeys.camera.eye.y, -2000.0);
  EXPECT_EQ(GreetKeys.camera.eye.x, 100.0);
  EXPECT_EQ(GreetKeys.camera.eye.y, -2000.0);
  EXPECT_EQ(GreetKeys.camera.eye.z, 300.0);
  EXPECT_EQ(GreetKeys.camera.target.x, 50.0);
  EXPECT_EQ(GreetKeys.camera.roll, 12.5);
  EXPECT_EQ(GreetCount, 1);
}

}  // namespace
