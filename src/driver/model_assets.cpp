/*
 * Holds the meshes, textures and counts of three model sets, each with its own saved keyframes.
 * SaveKeyframes and RestoreKeyframes assign the same five globals in opposite directions, so a
 * field added to one must be added to the other.
 */
#include "driver/model_assets.h"

#include "engine3d/load3ds.h"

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

// Overwrites the live tracks and camera; what they held is lost unless SaveKeyframes took it
// first.
void RestoreKeyframes(const KeyframeSet& keys) {
  CameraPathTrack = keys.cameraPath;
  CameraTargetTrack = keys.cameraTarget;
  CameraRollTrack = keys.cameraRoll;
  LightPathTrack = keys.lightPath;
  Camera = keys.camera;
}

// The model steps arrive with the 3D scenes.
void LoadMushroomModels() {}
void SetDefaultLighting() {}
void LoadLandscapeModels() {}
void LoadGreetingModels() {}
