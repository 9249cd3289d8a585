// One landscape-sized frame of the 3D pipeline: 70 meshes of 882 faces each
// (61 740 faces, 33 880 vertices) transformed, lit, culled and depth-sorted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "archive/memory_stream.h"
#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/draw_list.h"
#include "engine3d/light.h"
#include "engine3d/load3ds.h"
#include "engine3d/transform.h"
#include "platform/cpu_features.h"
#include "writers/byte_writer.h"
#include "writers/tds_writer.h"

namespace {

constexpr int SceneMeshes = 70;
constexpr int GridSide = 22;  // vertices per side of each mesh's height field

// A wavy square patch of ground, its outside facing up (+Z).
TdsMesh Patch(int index) {
  TdsMesh mesh;
  mesh.name = "patch" + std::to_string(index);
  const float size = 400.0f;
  for (int j = 0; j < GridSide; ++j)
    for (int i = 0; i < GridSide; ++i) {
      float x = size * i / (GridSide - 1), y = size * j / (GridSide - 1);
      float z = 30.0f * std::sin(0.05f * x + index) * std::cos(0.04f * y);
      mesh.vertices.push_back({x, y, z});
      mesh.mapping.push_back({float(i) / (GridSide - 1), float(j) / (GridSide - 1)});
    }
  for (int j = 0; j + 1 < GridSide; ++j)
    for (int i = 0; i + 1 < GridSide; ++i) {
      auto v = [&](int di, int dj) { return static_cast<std::uint16_t>((j + dj) * GridSide + i + di); };
      mesh.faces.push_back({v(0, 0), v(1, 0), v(1, 1)});
      mesh.faces.push_back({v(0, 0), v(1, 1), v(0, 1)});
    }
  return mesh;
}

struct Scene {
  std::unique_ptr<Mesh[]> meshes = std::make_unique<Mesh[]>(SceneMeshes);
  Vec3 positions[SceneMeshes];
  std::int32_t count = 0;
  std::int64_t vertices = 0;
};

// One patch goes through the writer and the loader (a whole scene of this size
// would not fit the stream buffer), then is copied into every mesh slot.
Scene& LandscapeScene() {
  static Scene scene = [] {
    Scene s;
    TdsScene file;
    file.meshes.push_back(Patch(0));
    std::string path = "/tmp/bench_engine3d_" + std::to_string(getpid()) + ".3ds";
    WriteFileBytes(path, WriteTds(file));
    AllocateStreamBuffer();
    Load3DS(path.c_str(), s.meshes.get(), 1);
    std::remove(path.c_str());
    ComputeMeshNormals(s.meshes[0]);
    s.meshes[0].cullByBox = true;
    s.meshes[0].mode = FillMode::LitTexture;
    s.count = SceneMeshes;
    for (int i = 0; i < s.count; ++i) {
      if (i > 0) s.meshes[i] = s.meshes[0];
      // Ten patches across, seven deep, in front of the eye.
      s.positions[i] = {(i % 10 - 5) * 400.0, (i / 10) * 400.0, -150.0};
      s.vertices += s.meshes[i].vertexCount;
    }
    return s;
  }();
  return scene;
}

struct View {
  Vec3 eye, target;
};

// vertices_per_second counts the vertices of the meshes that passed the box
// test, the ones TransformMesh actually moved, projected and lit.
void BM_TransformAndSortScene(benchmark::State& state, View view) {
  const auto width = static_cast<CpuWidth>(state.range(0));
  if (width > WidestCpuWidth()) return state.SkipWithError("the processor lacks the width");
  CpuFeaturesGuard paths(width);
  Scene& scene = LandscapeScene();
  ScreenWidth = 640;
  ScreenHeight = 360;
  InitLightGlobals();
  LightIntensity = 400;
  AmbientLevel = 130;
  LightPosition = {0, 1500, 400};
  Camera.eye = view.eye;
  Camera.target = view.target;
  Camera.roll = 0;
  CameraUpdate(Camera);
  std::int64_t faces = 0, vertices = 0, visible = 0;
  for (auto _ : state) {
    for (int i = 0; i < scene.count; ++i)
      TransformMesh(scene.meshes[i], Vec3{1, 1, 1}, Vec3{0, 0, 0}, scene.positions[i]);
    BuildDrawList(scene.meshes.get(), scene.count);
    faces = DrawList.count;
    benchmark::DoNotOptimize(DrawList.keys[0]);
  }
  for (int i = 0; i < scene.count; ++i)
    if (scene.meshes[i].visible) {
      visible += 1;
      vertices += scene.meshes[i].vertexCount;
    }
  state.counters["visible_meshes"] = static_cast<double>(visible);
  state.counters["listed_faces"] = static_cast<double>(faces);
  state.counters["vertices_per_second"] =
      benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsIterationInvariantRate);
}
// The whole field in view: every mesh transformed, the draw list full.
BENCHMARK_CAPTURE(BM_TransformAndSortScene, overview, View{{0, -600, 250}, {0, 1500, -100}})
    ->ArgName("width")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond);
// Flying low through the field: the meshes behind the eye are skipped by the box test.
BENCHMARK_CAPTURE(BM_TransformAndSortScene, low_flight, View{{0, 800, 60}, {0, 2800, -100}})
    ->ArgName("width")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond);

// A crafted file of empty chunks: one main chunk holding n editor, n keyframer
// and n object node chunks. Scans that each ran to the end of the file nested
// four deep over it (about n^4 headers: 12 s at n = 160); ending each scan
// with its chunk keeps the work in step with the file's size. n = 28000 is
// about as large as the stream buffer holds.
void BM_LoadCraftedEmptyChunks(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  ByteWriter w;
  w.U16(0x4D4D);
  w.U32(6 + 18 * n);
  for (std::uint16_t id : {0x3D3D, 0xB000, 0xB002})
    for (std::uint32_t i = 0; i < n; ++i) {
      w.U16(id);
      w.U32(6);
    }
  std::string path = "/tmp/bench_engine3d_crafted_" + std::to_string(getpid()) + ".3ds";
  WriteFileBytes(path, w.bytes);
  AllocateStreamBuffer();
  auto meshes = std::make_unique<Mesh[]>(1);
  for (auto _ : state) benchmark::DoNotOptimize(Load3DS(path.c_str(), meshes.get(), 1));
  std::remove(path.c_str());
  state.counters["file_bytes"] = static_cast<double>(w.Size());
}
BENCHMARK(BM_LoadCraftedEmptyChunks)->Arg(160)->Arg(28000)->Unit(benchmark::kMillisecond);

}  // namespace
