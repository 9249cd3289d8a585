// Reads a 3D Studio scene: triangle meshes with mapping, one camera, one light
// and the keyframer's position tracks. Everything else in the file is skipped.
#pragma once
#include <cstdint>

#include "engine3d/mesh.h"
#include "engine3d/spline.h"

// The keyframer's camera and light paths; each load overwrites only the ones
// the file carries. The roll track holds degrees in x.
extern SplineTrack CameraPathTrack;
extern SplineTrack CameraTargetTrack;
extern SplineTrack CameraRollTrack;
extern SplineTrack LightPathTrack;

// Fills meshes[0], meshes[1], ... (at most meshCapacity of them), the global
// Camera's eye, target and roll, LightPosition and the tracks above; returns
// the number of meshes. A file that does not start with a 4D4Dh chunk yields 0
// and changes nothing.
std::int32_t Load3DS(const char* name, Mesh* meshes, std::int32_t meshCapacity);

// Chunk headers the last Load3DS read: what its scans cost, for the tests.
extern std::int64_t Load3DSChunksVisited;
