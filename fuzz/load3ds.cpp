// Load3DS on arbitrary bytes, then the per-frame pipeline on whatever it
// loaded: nothing a file holds may take the engine outside its arrays.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/memory_stream.h"
#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/draw_list.h"
#include "engine3d/light.h"
#include "engine3d/load3ds.h"
#include "engine3d/transform.h"

namespace {

constexpr std::int32_t FuzzMeshCapacity = 3;
Mesh FuzzMeshes[FuzzMeshCapacity];

// Prefers the memory-backed folder, as a file is written for every input. The process id keeps
// fuzzers running side by side off each other's file.
std::string InputPath() {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/fuzz_load3ds_" + std::to_string(getpid()) + ".3ds";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = InputPath();
  AllocateStreamBuffer();
  std::remove(path.c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::int32_t count = Load3DS(path.c_str(), FuzzMeshes, FuzzMeshCapacity);

  ScreenWidth = 640;
  ScreenHeight = 360;
  InitLightGlobals();
  LightIntensity = 400;
  CameraUpdate(Camera);
  // The results are not looked at; the evaluations run for the memory they touch on loaded tracks.
  double x = 0, y = 0, z = 0;
  SplineEvaluate(CameraPathTrack, 10, x, y, z);
  SplineEvaluate(CameraRollTrack, 10, x, y, z);
  for (std::int32_t i = 0; i < count; ++i) {
    Mesh& mesh = FuzzMeshes[i];
    ComputeMeshNormals(mesh);
    // The index spreads the variants: mesh 0 is lit without the box test, mesh 1 lit with it, mesh
    // 2 a billboard without it. Only a file that yields three meshes reaches the billboard path.
    mesh.cullByBox = (i & 1) != 0;
    mesh.mode = i == 2 ? FillMode::Billboard : FillMode::LitTexture;
    SplineEvaluate(mesh.pathTrack, 0, x, y, z);
    TransformMesh(mesh, Vec3{1, 1, 1}, Vec3{0.1, 0.2, 0.3}, mesh.centre);
  }
  // Comes after every mesh is transformed, and runs even when the file gave none.
  BuildDrawList(FuzzMeshes, count);
  return 0;
}
