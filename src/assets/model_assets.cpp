/*
 * Loads the three model files and prepares their meshes for drawing. Load3DS leaves camera and
 * light data in globals shared by all three files, so each loader copies them into its own
 * KeyframeSet before anything else can replace them, and RestoreKeyframes later brings one set
 * back. After that the textures are read, normals computed, and a texture and fill mode given to
 * each mesh, partly by fixed index.
 */
#include "assets/model_assets.h"

#include <algorithm>

#include "engine3d/light.h"
#include "engine3d/load3ds.h"
#include "engine3d/transform.h"
#include "gfx/pcx_loader.h"

Mesh ShroomMeshes[3];
TextureSet ShroomTextures[3];
std::int32_t ShroomCount = 0;
KeyframeSet ShroomKeys;

Mesh LandMeshes[70];
TextureSet LandTextures[4];
std::int32_t LandCount = 0;
KeyframeSet LandKeys;

Mesh GreetMeshes[4];
TextureSet GreetTextures[4];
std::int32_t GreetCount = 0;
KeyframeSet GreetKeys;

void SaveKeyframes(KeyframeSet& keys) {
  keys.cameraPath = CameraPathTrack;
  keys.cameraTarget = CameraTargetTrack;
  keys.cameraRoll = CameraRollTrack;
  keys.lightPath = LightPathTrack;
  keys.camera = Camera;
}

// Overwrites all five globals, so a change made to Camera while drawing one frame does not carry
// over to the next restore.
void RestoreKeyframes(const KeyframeSet& keys) {
  CameraPathTrack = keys.cameraPath;
  CameraTargetTrack = keys.cameraTarget;
  CameraRollTrack = keys.cameraRoll;
  LightPathTrack = keys.lightPath;
  Camera = keys.camera;
}

namespace {

constexpr std::int32_t TextureSide = 256;

// The flare: one vertex that TransformMesh turns into a square of four
// corners (bottom-left, bottom-right, top-left, top-right), two faces over it.
void MakeFlareBillboard(Mesh& flare, const TextureSet& texture) {
  flare.texture = texture;
  flare.mode = FillMode::Billboard;
  flare.mapping[0] = {0, 0};
  flare.mapping[1] = {255, 0};
  flare.mapping[2] = {0, 255};
  flare.mapping[3] = {255, 255};
  // One stored vertex, although the faces use indices 0 to 3: those name the four corners made
  // from it, in the order of the mapping entries above.
  flare.vertexCount = 1;
  flare.vertices[0] = {0, 0, 0};
  // The two faces share the diagonal between corners 1 and 2 and wind the same way round; this one
  // is the top-right half, the next the bottom-left.
  flare.faces[0] = {1, 3, 2};
  flare.faces[1] = {0, 1, 2};
  flare.faceCount = 2;
  flare.keepFarFaces = false;
}

template <std::size_t N>
void LoadTextures(TextureSet (&sets)[N], const char* const (&names)[N]) {
  // Both arrays share N, so a texture list and a name list of different lengths do not compile.
  for (std::size_t k = 0; k < N; ++k) LoadPcxTexture(sets[k], names[k], TextureSide);
}

constexpr const char* ShroomTextureNames[3] = {"shrooms\\pilz_b.pcx", "shrooms\\pilz_p.pcx", "shrooms\\flare.pcx"};
constexpr const char* LandTextureNames[4] = {"land\\land7.pcx", "land\\water1.pcx", "land\\pilz5.pcx",
                                             "land\\phong.pcx"};
constexpr const char* GreetTextureNames[4] = {"greetz\\t1.pcx", "greetz\\t2.pcx", "greetz\\t3.pcx", "greetz\\t4.pcx"};

}  // namespace

void LoadMushroomModels() {
  // Reset first, so a file without a camera does not pick up one from an earlier load.
  CameraReset(Camera);
  ShroomCount = Load3DS("shrooms\\pilz.3ds", ShroomMeshes, 3);
  SaveKeyframes(ShroomKeys);
  LoadTextures(ShroomTextures, ShroomTextureNames);
  for (std::int32_t m = 0; m < ShroomCount; ++m) {
    ComputeMeshNormals(ShroomMeshes[m]);
    ShroomMeshes[m].keepFarFaces = true;
    ShroomMeshes[m].mode = FillMode::LitTexture;
  }
  // The textures go crosswise: mesh 1 takes the first name in the list and mesh 0 the second.
  ShroomMeshes[1].texture = ShroomTextures[0];
  ShroomMeshes[0].texture = ShroomTextures[1];
  // The billboard follows the file's two meshes. A file with a third would
  // push the count past the store: the billboard takes that slot instead.
  ShroomCount = std::min(ShroomCount + 1, 3);
  MakeFlareBillboard(ShroomMeshes[2], ShroomTextures[2]);
}

void SetDefaultLighting() {
  LightIntensity = 400;
  AmbientLevel = 130;
}

void LoadLandscapeModels() {
  CameraReset(Camera);
  LandCount = Load3DS("land\\land.3ds", LandMeshes, 70);
  SaveKeyframes(LandKeys);
  LoadTextures(LandTextures, LandTextureNames);
  // Gives every loaded mesh the ground settings first; the lines after the loop then replace them
  // for meshes 64 to 69, so the order matters.
  for (std::int32_t m = 0; m < LandCount; ++m) {
    ComputeMeshNormals(LandMeshes[m]);
    LandMeshes[m].cullByBox = true;
    LandMeshes[m].texture = LandTextures[0];
    LandMeshes[m].mode = FillMode::ShadedTexture;
  }
  // These indices depend on the mesh order inside land.3ds, so a file saved with another order
  // needs them changed. The highest, 69, is the last slot of the store.
  LandMeshes[64].texture = LandTextures[1];
  LandMeshes[64].mode = FillMode::Additive;
  for (std::int32_t m = 65; m <= 68; ++m) {
    LandMeshes[m].texture = LandTextures[2];
    LandMeshes[m].mode = FillMode::Texture;
  }
  // Shares its texture with mesh 64 but is drawn opaque-style with Texture instead of Additive.
  LandMeshes[69].texture = LandTextures[1];
  LandMeshes[69].mode = FillMode::Texture;
  LandMeshes[69].keepFarFaces = true;
}

void FreeModelTextures() {
  for (TextureSet& t : ShroomTextures) FreeTexture(t);
  for (TextureSet& t : LandTextures) FreeTexture(t);
  for (TextureSet& t : GreetTextures) FreeTexture(t);
}

void LoadGreetingModels() {
  // No CameraReset: a file without a camera keeps the one the landscape set.
  GreetCount = Load3DS("greetz\\greetz.3ds", GreetMeshes, 4);
  // When the file had no camera, this stores the landscape's camera as the greetings' own.
  SaveKeyframes(GreetKeys);
  LoadTextures(GreetTextures, GreetTextureNames);
  for (std::int32_t m = 0; m < GreetCount; ++m) {
    ComputeMeshNormals(GreetMeshes[m]);
    GreetMeshes[m].keepFarFaces = true;
    GreetMeshes[m].mode = FillMode::LitTexture;
  }
  // Runs over all four slots rather than GreetCount; the store has exactly four.
  for (std::int32_t k = 0; k < 4; ++k) GreetMeshes[k].texture = GreetTextures[k];
}
