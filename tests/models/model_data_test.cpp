// The 3D scenes' model files as mkdata makes them, held against what the show's
// loader, pipeline and scenes can take: sizes, capacities, ranges, tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/memory_stream.h"
#include "engine3d/camera.h"
#include "engine3d/load3ds.h"
#include "engine3d/mesh.h"
#include "engine3d/spline.h"
#include "gfx/pcx_loader.h"
#include "models/show_models.h"
#include "textures/show_textures.h"
#include "writers/byte_writer.h"

namespace {

constexpr double CoordinateLimit = 100000;  // keeps the transform sums in 32 bits
constexpr double LightReach = 33000;        // keeps the lighting sums in 32 bits

struct Loaded {
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<Mesh[]> meshes = std::make_unique<Mesh[]>(80);
  std::int32_t count = 0;
  SplineTrack eye, target, roll, light;
  CameraRecord camera;
};

enum class Which { Mushrooms, Landscape, Greetings };

// The file as the show reads it: written, then loaded by the show's loader.
const Loaded& Load(Which which) {
  static std::unique_ptr<Loaded> cache[3];
  auto& slot = cache[static_cast<int>(which)];
  if (slot) return *slot;
  slot = std::make_unique<Loaded>();
  TdsScene scene = which == Which::Mushrooms   ? MakeMushroomScene()
                   : which == Which::Landscape ? MakeLandscapeScene()
                                               : MakeGreetingsScene();
  slot->bytes = WriteTds(scene);
  std::string path = ::testing::TempDir() + "model_data_" + std::to_string(static_cast<int>(which)) + ".3ds";
  EXPECT_TRUE(WriteFileBytes(path, slot->bytes));
  AllocateStreamBuffer();
  // The tracks a file does not carry keep what they held: start them empty.
  for (SplineTrack* t : {&CameraPathTrack, &CameraTargetTrack, &CameraRollTrack, &LightPathTrack}) SplineInit(*t, 0.5, 0);
  slot->count = Load3DS(path.c_str(), slot->meshes.get(), 80);
  slot->eye = CameraPathTrack;
  slot->target = CameraTargetTrack;
  slot->roll = CameraRollTrack;
  slot->light = LightPathTrack;
  slot->camera = Camera;
  return *slot;
}

struct Case {
  const char* name;
  Which which;
  std::int32_t meshes;
  std::int32_t sceneTicks;
  bool lightTrack;
};
const Case Cases[] = {{"mushrooms", Which::Mushrooms, 2, MushroomSceneTicks, true},
                      {"landscape", Which::Landscape, 70, LandscapeSceneTicks, false},
                      {"greetings", Which::Greetings, 4, GreetingsSceneTicks, false}};

Vec3 At(const SplineTrack& t, std::int32_t tick) {
  Vec3 p = {NAN, NAN, NAN};
  SplineEvaluate(t, tick, p.x, p.y, p.z);
  return p;
}

double Distance(const Vec3& a, const Point3i& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Every track: evenly spaced keys from tick 0 to at least the scene's end.
void ExpectSpansScene(const SplineTrack& t, std::int32_t sceneTicks, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_GE(t.count, 2);
  EXPECT_LE(t.count, SplineKeyCapacity);
  EXPECT_EQ(t.keys[0].time, 0);
  EXPECT_GE(t.keys[t.count - 1].time, sceneTicks);
  const std::int32_t step = t.keys[1].time - t.keys[0].time;
  for (std::int32_t k = 1; k < t.count; ++k) EXPECT_EQ(t.keys[k].time - t.keys[k - 1].time, step) << "key " << k;
}

TEST(ModelData, EachFileFitsTheMemoryStreamAndTheMeshCapacities) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const Loaded& m = Load(c.which);
    EXPECT_LE(m.bytes.size(), static_cast<std::size_t>(StreamBufferSize));
    ASSERT_EQ(m.count, c.meshes);
    for (std::int32_t i = 0; i < m.count; ++i) {
      const Mesh& mesh = m.meshes[i];
      SCOPED_TRACE(mesh.name);
      EXPECT_GT(mesh.faceCount, 0);
      EXPECT_LE(mesh.vertexCount, MeshVertexCapacity);
      EXPECT_LE(mesh.faceCount, MeshFaceCapacity);
      for (std::int32_t f = 0; f < mesh.faceCount; ++f) {
        const MeshFace& face = mesh.faces[f];
        ASSERT_LT(std::max({face.a, face.b, face.c}), mesh.vertexCount) << "face " << f;
      }
      for (std::int32_t v = 0; v < mesh.vertexCount; ++v)
        ASSERT_LE(std::max({std::abs(mesh.vertices[v].x), std::abs(mesh.vertices[v].y), std::abs(mesh.vertices[v].z)}),
                  CoordinateLimit);
    }
  }
}

TEST(ModelData, MappedMeshesHaveTextureCoordinatesForEveryVertex) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const Loaded& m = Load(c.which);
    for (std::int32_t i = 0; i < m.count; ++i) {
      const Mesh& mesh = m.meshes[i];
      // The mushroom caps are environment-mapped: they carry none.
      if (c.which == Which::Mushrooms && i == 0) {
        EXPECT_EQ(mesh.mappingCount, 0);
        continue;
      }
      SCOPED_TRACE(mesh.name);
      ASSERT_EQ(mesh.mappingCount, mesh.vertexCount);
      for (std::int32_t v = 0; v < mesh.mappingCount; ++v) {
        EXPECT_GE(std::min(mesh.mapping[v].u, mesh.mapping[v].v), 0);
        EXPECT_LE(std::max(mesh.mapping[v].u, mesh.mapping[v].v), 255);
      }
    }
  }
}

TEST(ModelData, TracksAreEvenlyKeyedAndSpanTheirScene) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const Loaded& m = Load(c.which);
    ExpectSpansScene(m.eye, c.sceneTicks, "camera path");
    ExpectSpansScene(m.target, c.sceneTicks, "camera target");
    ExpectSpansScene(m.roll, c.sceneTicks, "camera roll");
    if (c.lightTrack) ExpectSpansScene(m.light, c.sceneTicks, "light");
    else EXPECT_EQ(m.light.count, 0);
  }
  ExpectSpansScene(Load(Which::Landscape).meshes[65].pathTrack, LandscapeSceneTicks, "drifting mushroom");
}

// Once the keys run out the scenes fall back to the file's camera: it must be
// where the flight came to rest.
TEST(ModelData, TheFilesCameraIsTheFlightsLastView) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const Loaded& m = Load(c.which);
    const SplineKey& eye = m.eye.keys[m.eye.count - 1];
    const SplineKey& target = m.target.keys[m.target.count - 1];
    EXPECT_NEAR(m.camera.eye.x, eye.position.x, 0.01);
    EXPECT_NEAR(m.camera.eye.y, eye.position.y, 0.01);
    EXPECT_NEAR(m.camera.eye.z, eye.position.z, 0.01);
    EXPECT_NEAR(m.camera.target.x, target.position.x, 0.01);
    EXPECT_NEAR(m.camera.target.y, target.position.y, 0.01);
    EXPECT_NEAR(m.camera.target.z, target.position.z, 0.01);
    EXPECT_NEAR(m.camera.roll, m.roll.keys[m.roll.count - 1].position.x, 0.01);
  }
}

TEST(ModelData, TheCameraNeverLooksStraightUpOrDown) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const Loaded& m = Load(c.which);
    const std::int32_t last = m.eye.keys[m.eye.count - 1].time;
    for (std::int32_t t = 0; t < last; t += 5) {
      Vec3 e = At(m.eye, t), g = At(m.target, t);
      double dx = g.x - e.x, dy = g.y - e.y, dz = g.z - e.z;
      double length = std::sqrt(dx * dx + dy * dy + dz * dz);
      ASSERT_GT(length, 100.0) << "tick " << t;
      EXPECT_LT(std::fabs(dz) / length, std::sin(70.0 * 3.14159265 / 180)) << "tick " << t;
    }
  }
}

// Every lit vertex stays within reach of the light: the light track in the
// grove, the eye over the island (meshes 0 to 64) and before the panels.
TEST(ModelData, LitVerticesStayWithinTheLightsReach) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const Loaded& m = Load(c.which);
    const SplineTrack& light = c.lightTrack ? m.light : m.eye;
    const std::int32_t lit = c.which == Which::Landscape ? 65 : m.count;
    const std::int32_t last = light.keys[light.count - 1].time;
    double farthest = 0;
    for (std::int32_t t = 0; t < last; t += 20) {
      Vec3 l = At(light, t);
      for (std::int32_t i = 0; i < lit; ++i)
        for (std::int32_t v = 0; v < m.meshes[i].vertexCount; ++v)
          farthest = std::max(farthest, Distance(l, m.meshes[i].vertices[v]));
    }
    EXPECT_LT(farthest, LightReach);
  }
}

TEST(ModelData, TheLandscapeHasItsMeshesInTheirRoles) {
  const Loaded& m = Load(Which::Landscape);
  ASSERT_EQ(m.count, 70);
  // 64 terrain tiles, each with a box of its own, together one square.
  const Mesh& first = m.meshes[0];
  const std::int32_t tile = first.boxCorners[7].x - first.boxCorners[0].x;
  ASSERT_GT(tile, 0);
  for (std::int32_t i = 0; i < 64; ++i) {
    const Mesh& t = m.meshes[i];
    EXPECT_EQ(t.boxCorners[0].x, first.boxCorners[0].x + (i % 8) * tile) << i;
    EXPECT_EQ(t.boxCorners[0].y, first.boxCorners[0].y + (i / 8) * tile) << i;
    EXPECT_EQ(t.boxCorners[7].x - t.boxCorners[0].x, tile) << i;
    EXPECT_EQ(t.boxCorners[7].y - t.boxCorners[0].y, tile) << i;
  }
  // The lakes lie flat over the island; only mesh 65 travels; the far sea
  // reaches well beyond the island on every side.
  EXPECT_EQ(m.meshes[64].boxCorners[0].z, m.meshes[64].boxCorners[7].z);
  EXPECT_GE(m.meshes[64].boxCorners[0].x, first.boxCorners[0].x);
  for (std::int32_t i = 66; i < 70; ++i) EXPECT_EQ(m.meshes[i].pathTrack.count, 0) << i;
  EXPECT_LT(m.meshes[69].boxCorners[0].x, 4 * first.boxCorners[0].x);
  EXPECT_GT(m.meshes[69].boxCorners[7].y, -4 * first.boxCorners[0].y);
}

const std::vector<ShowTexture>& Textures() {
  static const std::vector<ShowTexture> made = MakeShowTextures();
  return made;
}

TEST(ModelData, TexturesAreSquarePcxFilesWithTheirOwnPalettes) {
  const std::vector<ShowTexture>& textures = Textures();
  const char* const names[] = {"shrooms\\pilz_b.pcx", "shrooms\\pilz_p.pcx", "shrooms\\flare.pcx",
                               "land\\land7.pcx",     "land\\water1.pcx",    "land\\pilz5.pcx",
                               "land\\phong.pcx",     "greetz\\t1.pcx",      "greetz\\t2.pcx",
                               "greetz\\t3.pcx",      "greetz\\t4.pcx"};
  ASSERT_EQ(textures.size(), std::size(names));
  for (std::size_t k = 0; k < textures.size(); ++k) {
    const std::vector<std::uint8_t>& pcx = textures[k].pcx;
    SCOPED_TRACE(names[k]);
    EXPECT_EQ(textures[k].name, names[k]);
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ(pcx[8] | pcx[9] << 8, 255);  // last column
    EXPECT_EQ(pcx[10] | pcx[11] << 8, 255);  // last row
    EXPECT_EQ(pcx[pcx.size() - 769], 0x0C);  // the palette follows
  }
}

// The flare and the highlight are added onto the frame: their edges must be
// exactly black, or a square would show round the glow.
TEST(ModelData, AddedTexturesFallToExactBlackAtTheirEdges) {
  const std::vector<ShowTexture>& textures = Textures();
  for (std::size_t k : {std::size_t(2), std::size_t(6)}) {
    const std::vector<std::uint8_t>& pcx = textures[k].pcx;
    SCOPED_TRACE(textures[k].name);
    std::vector<std::uint8_t> indices(TextureSide * TextureSide);
    ASSERT_EQ(DecodePcxRuns(pcx.data() + 128, static_cast<std::uint32_t>(pcx.size() - 128 - 769), indices.data(),
                            static_cast<std::uint32_t>(indices.size())),
              indices.size());
    const std::uint8_t* palette = pcx.data() + pcx.size() - 768;
    auto black = [&](int x, int y) {
      const std::uint8_t* c = palette + 3 * indices[static_cast<std::size_t>(y * TextureSide + x)];
      return c[0] == 0 && c[1] == 0 && c[2] == 0;
    };
    for (int i = 0; i < TextureSide; ++i) {
      EXPECT_TRUE(black(i, 0) && black(i, TextureSide - 1) && black(0, i) && black(TextureSide - 1, i)) << i;
    }
    EXPECT_FALSE(black(TextureSide / 2, TextureSide / 2 - 20));
  }
}

}  // namespace
