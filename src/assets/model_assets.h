// The three 3D scenes' models, textures and keyframe copies, and the lighting
// they start from; prepared by four steps of LoadAssets.
#pragma once
#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/mesh.h"
#include "engine3d/spline.h"
#include "gfx/image.h"

// A private copy of what a model file left in the keyframe globals, taken
// whole right after its load; a scene copies it back before each frame.
struct KeyframeSet {
  SplineTrack cameraPath;
  SplineTrack cameraTarget;
  SplineTrack cameraRoll;
  SplineTrack lightPath;
  CameraRecord camera;
};

extern Mesh ShroomMeshes[3];
extern TextureSet ShroomTextures[3];
extern std::int32_t ShroomCount;
extern KeyframeSet ShroomKeys;

extern Mesh LandMeshes[70];
extern TextureSet LandTextures[4];
extern std::int32_t LandCount;
extern KeyframeSet LandKeys;

extern Mesh GreetMeshes[4];
extern TextureSet GreetTextures[4];
extern std::int32_t GreetCount;
extern KeyframeSet GreetKeys;

// Copies the keyframe globals and Camera into keys, and back.
void SaveKeyframes(KeyframeSet& keys);
void RestoreKeyframes(const KeyframeSet& keys);

// In this order, each after the pictures: the lighting set between the
// mushrooms and the landscape is the one the landscape's shades are made in.
void LoadMushroomModels();
void SetDefaultLighting();
void LoadLandscapeModels();
void LoadGreetingModels();
// Gives back the textures the three loads made (the meshes are the store's).
void FreeModelTextures();
