// The 3D scenes' model files as mkdata makes them, held against what the show's
// loader, pipeline and scenes can take: sizes, capacities, ranges, tracks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "archive/memory_stream.h"
#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/load3ds.h"
#include "engine3d/mesh.h"
#include "engine3d/spline.h"
#include "gfx/colour_tables.h"
#include "gfx/pcx_loader.h"
#include "gfx/triangle.h"
#include "models/landscape_shape.h"
#include "models/shot_plans.h"
#include "models/show_models.h"
#include "models/texture_atlas.h"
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
  // Named for the process: ctest runs each test in a process of its own, side by
  // side, and one writing the file another reads gave it a broken camera.
  std::string path = ::testing::TempDir() + "model_data_" + std::to_string(getpid()) + "_" +
                     std::to_string(static_cast<int>(which)) + ".3ds";
  EXPECT_TRUE(WriteFileBytes(path, slot->bytes));
  AllocateStreamBuffer();
  // The tracks a file does not carry keep what they held: start them empty.
  for (SplineTrack* t : {&CameraPathTrack, &CameraTargetTrack, &CameraRollTrack, &LightPathTrack})
    SplineInit(*t, 0.5, 0);
  slot->count = Load3DS(path.c_str(), slot->meshes.get(), 80);
  std::remove(path.c_str());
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
  std::int32_t restAt;  // the camera's last key: the flight holds its view from there on
  bool lightTrack;
  std::vector<int> plan;  // its shots, in bars
};
const Case Cases[] = {{"mushrooms",
                       Which::Mushrooms,
                       2,
                       MushroomSceneTicks,
                       MushroomSceneTicks,
                       true,
                       {MushroomShotBars.begin(), MushroomShotBars.end()}},
                      // with the drifter's last key, just past the scene's end
                      {"landscape",
                       Which::Landscape,
                       70,
                       LandscapeSceneTicks,
                       LandscapeSceneTicks + 4,
                       false,
                       {LandscapeShotBars.begin(), LandscapeShotBars.end()}},
                      {"greetings",
                       Which::Greetings,
                       4,
                       GreetingsSceneTicks,
                       GreetingsSceneTicks,
                       false,
                       {GreetingsShotBars.begin(), GreetingsShotBars.end()}}};

Vec3 At(const SplineTrack& t, std::int32_t tick) {
  Vec3 p = {NAN, NAN, NAN};
  SplineEvaluate(t, tick, p.x, p.y, p.z);
  return p;
}

double Distance(const Vec3& a, const Point3i& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
Point3i TruncatePoint(const Vec3& p) {
  return {static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y), static_cast<std::int32_t>(p.z)};
}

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

TEST(ModelData, LightAndObjectTracksAreEvenlyKeyedAndSpanTheirScene) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const Loaded& m = Load(c.which);
    if (c.lightTrack)
      ExpectSpansScene(m.light, c.sceneTicks, "light");
    else
      EXPECT_EQ(m.light.count, 0);
  }
  ExpectSpansScene(Load(Which::Landscape).meshes[65].pathTrack, LandscapeSceneTicks, "drifting mushroom");
}

// The camera cuts to a new view on the music's downbeats, with the phrase
// (shots one, two or four bars long, not all of one length), and nowhere else,
// and it never stops: its eye, target and roll share their key times, which run
// from tick 0 to its rest, and from each tick to the next the view moves. A
// cut is a tick's step far larger than the steps on either side of it.
TEST(ModelData, TheCameraCutsWithThePhraseAndNeverStops) {
  constexpr std::int32_t BarTicks = CutTicks / 2;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const Loaded& m = Load(c.which);
    ASSERT_GE(m.eye.count, 2);
    ASSERT_EQ(m.target.count, m.eye.count);
    ASSERT_EQ(m.roll.count, m.eye.count);
    EXPECT_EQ(m.eye.keys[0].time, 0);
    EXPECT_EQ(m.eye.keys[m.eye.count - 1].time, c.restAt);
    for (std::int32_t k = 1; k < m.eye.count; ++k) {
      ASSERT_GT(m.eye.keys[k].time, m.eye.keys[k - 1].time) << "key " << k;
      EXPECT_EQ(m.target.keys[k].time, m.eye.keys[k].time);
      EXPECT_EQ(m.roll.keys[k].time, m.eye.keys[k].time);
    }
    auto step = [&](std::int32_t t) {
      Vec3 e0 = At(m.eye, t), e1 = At(m.eye, t + 1), g0 = At(m.target, t), g1 = At(m.target, t + 1);
      return std::hypot(e1.x - e0.x, e1.y - e0.y, e1.z - e0.z) + std::hypot(g1.x - g0.x, g1.y - g0.y, g1.z - g0.z);
    };
    const std::int32_t last = std::min(c.restAt, c.sceneTicks) - 1;  // the last tick keyed is reached from here
    std::vector<std::int32_t> cuts{0};
    for (std::int32_t t = 0; t < last; ++t) {
      const double here = step(t);
      ASSERT_GT(here, 0.0) << "the view stands still from tick " << t;
      const double before = t > 0 ? step(t - 1) : here, after = t + 1 < last ? step(t + 1) : here;
      if (here > 8 * std::max(before, after)) cuts.push_back(t + 1);
    }
    cuts.push_back(c.sceneTicks);
    std::set<std::int32_t> lengths;
    for (std::size_t k = 1; k < cuts.size(); ++k) {
      EXPECT_EQ(cuts[k] % BarTicks, 0) << "a cut at tick " << cuts[k] << " is off the downbeat";
      const std::int32_t bars = (cuts[k] - cuts[k - 1]) / BarTicks;
      EXPECT_TRUE(bars == 1 || bars == 2 || bars == 4) << "a shot of " << bars << " bars from tick " << cuts[k - 1];
      lengths.insert(bars);
    }
    EXPECT_GE(lengths.size(), 2u) << "every shot of one length";
    // Where the song strikes its hits.
    std::vector<std::int32_t> planned{0};
    for (int bars : c.plan) planned.push_back(planned.back() + bars * BarTicks);
    EXPECT_EQ(cuts, planned);
    EXPECT_GE(cuts.size(), 9u) << "too few cuts to answer the music";
  }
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

// Distance from p to the triangle a, b, c.
double DistanceToTriangle(const Vec3& p, const Point3i& a, const Point3i& b, const Point3i& c) {
  auto sub = [](Vec3 x, Vec3 y) { return Vec3{x.x - y.x, x.y - y.y, x.z - y.z}; };
  auto dot = [](Vec3 x, Vec3 y) { return x.x * y.x + x.y * y.y + x.z * y.z; };
  auto v = [](const Point3i& q) { return Vec3{double(q.x), double(q.y), double(q.z)}; };
  const Vec3 A = v(a), B = v(b), C = v(c);
  const Vec3 ab = sub(B, A), ac = sub(C, A), ap = sub(p, A);
  // The closest point by its region round the triangle (after Ericson).
  double d1 = dot(ab, ap), d2 = dot(ac, ap);
  auto at = [&](double s, double t) {
    Vec3 q = {A.x + s * ab.x + t * ac.x, A.y + s * ab.y + t * ac.y, A.z + s * ab.z + t * ac.z};
    Vec3 d = sub(p, q);
    return std::sqrt(dot(d, d));
  };
  if (d1 <= 0 && d2 <= 0) return at(0, 0);
  const Vec3 bp = sub(p, B);
  double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return at(1, 0);
  double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return at(d1 / (d1 - d3), 0);
  const Vec3 cp = sub(p, C);
  double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return at(0, 1);
  double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return at(0, d2 / (d2 - d6));
  double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return at(1 - w, w);
  }
  double denom = 1 / (va + vb + vc);
  return at(vb * denom, vc * denom);
}

struct Nearest {
  double distance = 1e18;
  std::int32_t tick = -1;
};

// The closest the eye comes, over the whole flight, to the faces of mesh m
// that pass the filter.
template <typename Filter>
Nearest ClosestApproach(const Loaded& m, std::int32_t mesh, Filter keep) {
  Nearest n;
  const Mesh& h = m.meshes[mesh];
  const std::int32_t last = m.eye.keys[m.eye.count - 1].time;
  for (std::int32_t t = 0; t <= last; t += 4) {
    const Vec3 e = At(m.eye, t);
    for (std::int32_t f = 0; f < h.faceCount; ++f) {
      const Point3i &a = h.vertices[h.faces[f].a], &b = h.vertices[h.faces[f].b], &c = h.vertices[h.faces[f].c];
      if (!keep(a, b, c)) continue;
      double d = DistanceToTriangle(e, a, b, c);
      if (d < n.distance) n = {d, t};
    }
  }
  return n;
}

// A surface the eye passes this close fills half the band or more: a stem of
// 70 does so from about 150 of its skin.
TEST(ModelData, TheGroveCameraKeepsClearOfCapsAndStems) {
  const Loaded& m = Load(Which::Mushrooms);
  auto any = [](const Point3i&, const Point3i&, const Point3i&) { return true; };
  // Stems and gills: the faces of the grove mesh standing above the mounds near the middle.
  auto standing = [](const Point3i& a, const Point3i& b, const Point3i& c) {
    for (const Point3i* p : {&a, &b, &c})
      if (p->z < 100 || std::hypot(p->x, p->y) > 2000) return false;
    return true;
  };
  Nearest caps = ClosestApproach(m, 0, any), stems = ClosestApproach(m, 1, standing);
  EXPECT_GT(caps.distance, 350) << "tick " << caps.tick;
  EXPECT_GT(stems.distance, 350) << "tick " << stems.tick;
}

// Over the island the eye keeps well above the ground and away from the
// mushrooms, the drifting one included.
TEST(ModelData, TheFlightKeepsClearOfGroundAndMushrooms) {
  const Loaded& m = Load(Which::Landscape);
  auto any = [](const Point3i&, const Point3i&, const Point3i&) { return true; };
  Nearest ground;
  for (std::int32_t i = 0; i < 64; ++i) {
    Nearest n = ClosestApproach(m, i, any);
    if (n.distance < ground.distance) ground = n;
  }
  EXPECT_GT(ground.distance, 900) << "tick " << ground.tick;
  for (std::int32_t i = 66; i < 69; ++i) {
    Nearest n = ClosestApproach(m, i, any);
    EXPECT_GT(n.distance, 900) << m.meshes[i].name << " tick " << n.tick;
  }
  // The drifter's cap reaches about 900 from its centre.
  const SplineTrack& drift = m.meshes[65].pathTrack;
  for (std::int32_t t = 0; t < drift.keys[drift.count - 1].time; t += 4)
    ASSERT_GT(Distance(At(m.eye, t), TruncatePoint(At(drift, t))), 2000) << "tick " << t;
}

// The stars are single texels of the sky on the grove's dome. Drawn with
// whole-texel steps at the start of every row, a texel magnified to a dozen
// pixels shows as a skewed block: every texel of the dome in view must stay
// a few pixels wide (it was 37 before the sky ran along u; looking up to the
// light at the end, the nearest is under 6).
TEST(ModelData, TheGroveSkysTexelsStaySmallOnScreen) {
  const Loaded& m = Load(Which::Mushrooms);
  const Mesh& grove = m.meshes[1];
  constexpr double Focal = 512, DomeFrom = 4000, InView = 32 * 3.14159265 / 180;  // half the band's width
  auto v = [](const Point3i& q) { return Vec3{double(q.x), double(q.y), double(q.z) + 250}; };
  auto len = [](Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); };
  double worst = 0;
  std::int32_t worstTick = -1;
  // Keys past the scene's end are never shown.
  const std::int32_t last = std::min(m.eye.keys[m.eye.count - 1].time, MushroomSceneTicks - 1);
  for (std::int32_t f = 0; f < grove.faceCount; ++f) {
    const MeshFace& face = grove.faces[f];
    const std::uint16_t corner[3] = {face.a, face.b, face.c};
    Vec3 p[3];
    bool dome = true;
    for (int k = 0; k < 3; ++k) {
      p[k] = v(grove.vertices[corner[k]]);
      dome = dome && len(p[k]) > DomeFrom;
    }
    if (!dome) continue;
    // World units per texel along u and along v, from the face's mapping.
    const MapCoord &ma = grove.mapping[face.a], &mb = grove.mapping[face.b], &mc = grove.mapping[face.c];
    double du1 = mb.u - ma.u, dv1 = mb.v - ma.v, du2 = mc.u - ma.u, dv2 = mc.v - ma.v;
    double det = du1 * dv2 - du2 * dv1;
    ASSERT_NE(det, 0) << "face " << f;
    Vec3 e1 = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z},
         e2 = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
    Vec3 pu = {(e1.x * dv2 - e2.x * dv1) / det, (e1.y * dv2 - e2.y * dv1) / det, (e1.z * dv2 - e2.z * dv1) / det};
    Vec3 pv = {(e2.x * du1 - e1.x * du2) / det, (e2.y * du1 - e1.y * du2) / det, (e2.z * du1 - e1.z * du2) / det};
    const double texel = std::max(len(pu), len(pv));
    const Vec3 centre = {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3,
                         (p[0].z + p[1].z + p[2].z) / 3 - 250};
    for (std::int32_t t = 0; t <= last; t += 10) {
      Vec3 e = At(m.eye, t), g = At(m.target, t);
      Vec3 look = {g.x - e.x, g.y - e.y, g.z - e.z}, to = {centre.x - e.x, centre.y - e.y, centre.z - e.z};
      double cosine = (look.x * to.x + look.y * to.y + look.z * to.z) / (len(look) * len(to));
      if (cosine < std::cos(InView)) continue;
      double pixels = Focal * texel / len(to);
      if (pixels > worst) worst = pixels, worstTick = t;
    }
  }
  EXPECT_LT(worst, 6.0) << "tick " << worstTick;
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

// The island's ground and water, tile by tile, and the open sea round it: the
// water is the part of each ground face under the water level, so no face
// straddles the shore (a face half ground, half water smeared the texture
// across it) and no sea lies under the ground (a square sea cell sorted in
// front of a hill's foot cut it off as a wall and set the shore in steps);
// neighbouring tiles, and the tiles and the sea, share every vertex on their
// common edges, so nothing steps or gapes between them.
TEST(ModelData, TheIslandsGroundWaterAndSeaMeetWithoutAStep) {
  const Loaded& m = Load(Which::Landscape);
  ASSERT_EQ(m.count, 70);
  using Place = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
  constexpr std::int32_t Half = static_cast<std::int32_t>(IslandHalf);
  constexpr std::int32_t Tile = 2 * Half / IslandTiles;
  const std::int32_t between = (LandGroundRows.hi + LandWaterRows.lo) / 2;
  // The vertices of tile (ti, tj) on the line x = edge (vertical) or y = edge.
  auto onEdge = [&](int ti, int tj, bool vertical, std::int32_t edge) {
    const Mesh& t = m.meshes[tj * IslandTiles + ti];
    std::set<Place> out;
    for (std::int32_t v = 0; v < t.vertexCount; ++v) {
      const Point3i& p = t.vertices[v];
      if ((vertical ? p.x : p.y) == edge) out.insert({p.x, p.y, p.z});
    }
    return out;
  };
  int waterFaces = 0, groundFaces = 0;
  for (int tj = 0; tj < IslandTiles; ++tj)
    for (int ti = 0; ti < IslandTiles; ++ti) {
      SCOPED_TRACE("tile " + std::to_string(ti) + ", " + std::to_string(tj));
      const Mesh& t = m.meshes[tj * IslandTiles + ti];
      for (std::int32_t f = 0; f < t.faceCount; ++f) {
        const std::uint16_t corners[3] = {t.faces[f].a, t.faces[f].b, t.faces[f].c};
        int water = 0, above = 0, level = 0;
        for (std::uint16_t c : corners) {
          water += t.mapping[c].v > between;
          above += t.vertices[c].z >= 0;
          level += t.vertices[c].z == 0;
        }
        EXPECT_TRUE(water == 0 || water == 3) << "face " << f << " straddles the shore";
        if (water == 3) {
          EXPECT_EQ(level, 3) << "water face " << f << " off the water level";
        } else {
          EXPECT_EQ(above, 3) << "ground face " << f << " under the water";
        }
        (water == 3 ? waterFaces : groundFaces) += 1;
      }
      const std::int32_t x0 = -Half + ti * Tile, y0 = -Half + tj * Tile;
      if (ti + 1 < IslandTiles) {
        EXPECT_EQ(onEdge(ti, tj, true, x0 + Tile), onEdge(ti + 1, tj, true, x0 + Tile));
      }
      if (tj + 1 < IslandTiles) {
        EXPECT_EQ(onEdge(ti, tj, false, y0 + Tile), onEdge(ti, tj + 1, false, y0 + Tile));
      }
    }
  EXPECT_GT(waterFaces, 1000);
  EXPECT_GT(groundFaces, 1000);
  // The sea lies only round the island, and its inner edge is the island's
  // water's outer edge, vertex for vertex.
  const Mesh& sea = m.meshes[69];
  std::set<Place> seaEdge, islandEdge;
  for (std::int32_t f = 0; f < sea.faceCount; ++f) {
    const Point3i &a = sea.vertices[sea.faces[f].a], &b = sea.vertices[sea.faces[f].b],
                  &c = sea.vertices[sea.faces[f].c];
    if (a.z != 0 || b.z != 0 || c.z != 0) continue;  // the sky
    const double x = (double(a.x) + b.x + c.x) / 3, y = (double(a.y) + b.y + c.y) / 3;
    EXPECT_GT(std::max(std::fabs(x), std::fabs(y)), Half) << "sea face " << f << " over the island";
  }
  for (std::int32_t v = 0; v < sea.vertexCount; ++v) {
    const Point3i& p = sea.vertices[v];
    if (p.z == 0 && std::max(std::abs(p.x), std::abs(p.y)) == Half) seaEdge.insert({p.x, p.y, p.z});
  }
  for (int k = 0; k < IslandTiles; ++k) {
    for (const auto& e : {onEdge(k, 0, false, -Half), onEdge(k, IslandTiles - 1, false, Half),
                          onEdge(0, k, true, -Half), onEdge(IslandTiles - 1, k, true, Half)})
      islandEdge.insert(e.begin(), e.end());
  }
  EXPECT_EQ(seaEdge, islandEdge);
  EXPECT_EQ(seaEdge.size(), std::size_t{4 * IslandTiles * IslandTileCells});
}

const std::vector<ShowTexture>& Textures() {
  static const std::vector<ShowTexture> made = MakeShowTextures();
  return made;
}

TEST(ModelData, TexturesAreSquarePcxFilesWithTheirOwnPalettes) {
  const std::vector<ShowTexture>& textures = Textures();
  const char* const names[] = {"shrooms\\pilz_b.pcx", "shrooms\\pilz_p.pcx", "shrooms\\flare.pcx", "land\\land7.pcx",
                               "land\\water1.pcx",    "land\\pilz5.pcx",     "land\\phong.pcx",    "greetz\\t1.pcx",
                               "greetz\\t2.pcx",      "greetz\\t3.pcx",      "greetz\\t4.pcx"};
  ASSERT_EQ(textures.size(), std::size(names));
  for (std::size_t k = 0; k < textures.size(); ++k) {
    const std::vector<std::uint8_t>& pcx = textures[k].pcx;
    SCOPED_TRACE(names[k]);
    EXPECT_EQ(textures[k].name, names[k]);
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ(pcx[8] | pcx[9] << 8, 255);    // last column
    EXPECT_EQ(pcx[10] | pcx[11] << 8, 255);  // last row
    EXPECT_EQ(pcx[pcx.size() - 769], 0x0C);  // the palette follows
  }
}

// The highlight is added over the giant mushrooms' faces: black where it
// adds nothing, falling to it before its edges.
TEST(ModelData, TheHighlightFallsToExactBlackAtItsEdges) {
  const ShowTexture& highlight = Textures()[6];
  const std::vector<std::uint8_t>& pcx = highlight.pcx;
  std::vector<std::uint8_t> indices(TextureSide * TextureSide);
  ASSERT_EQ(DecodePcxRuns(pcx.data() + 128, static_cast<std::uint32_t>(pcx.size() - 128 - 769), indices.data(),
                          static_cast<std::uint32_t>(indices.size())),
            indices.size());
  const std::uint8_t* palette = pcx.data() + pcx.size() - 768;
  auto black = [&](int x, int y) {
    const std::uint8_t* c = palette + 3 * indices[static_cast<std::size_t>(y * TextureSide + x)];
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
  };
  for (int i = 0; i < TextureSide; ++i)
    EXPECT_TRUE(black(i, 0) && black(i, TextureSide - 1) && black(0, i) && black(TextureSide - 1, i)) << i;
  EXPECT_FALSE(black(TextureSide / 2, TextureSide / 2 - 20));
}

// A texture as the show loads it, from a file of the test's own.
TextureSet LoadTexture(const ShowTexture& t) {
  std::string path = ::testing::TempDir() + "model_data_texture_" + std::to_string(getpid()) + ".pcx";
  EXPECT_TRUE(WriteFileBytes(path, t.pcx));
  AllocateStreamBuffer();
  TextureSet set{};
  LoadPcxTexture(set, path.c_str(), TextureSide);
  std::remove(path.c_str());
  return set;
}

// The flare's square, drawn 1:1 as its billboard's two triangles in mode 666
// over a dark sky whose channels are odd and even alike. The adding drops the
// frame's lowest bit, so plain black around the glow darkened the square by
// half a step on average (a dark square round the flare); outside the glow
// the square must add nothing on average.
TEST(ModelData, TheFlaresSquareAddsNothingOnAverageOutsideItsGlow) {
  InitColourTables();
  TextureSet flare = LoadTexture(Textures()[2]);
  constexpr int Side = TextureSide;
  std::vector<std::uint16_t> sky(Side * Side), frame;
  std::uint32_t seed = 12345;
  for (std::uint16_t& p : sky) {
    seed = seed * 1103515245u + 12345u;
    p = MakePixel(3 + (seed >> 16) % 4, 6 + (seed >> 20) % 6, 9 + (seed >> 24) % 5);
  }
  frame = sky;
  ScreenWidth = Side;
  ScreenHeight = Side;
  FramePtr = frame.data();
  // Corners as the billboard sets them: bottom-left, bottom-right, top-left, top-right.
  const std::int32_t x[4] = {0, Side - 1, 0, Side - 1}, y[4] = {Side - 1, Side - 1, 0, 0};
  const std::int32_t u[4] = {0, 255, 0, 255}, v[4] = {0, 0, 255, 255};
  const int faces[2][3] = {{1, 3, 2}, {0, 1, 2}};
  for (const auto& f : faces)
    DrawTriangle(FramePtr, flare, x[f[0]], y[f[0]], x[f[1]], y[f[1]], x[f[2]], y[f[2]], u[f[0]], v[f[0]], u[f[1]],
                 v[f[1]], u[f[2]], v[f[2]], 0, 0, 0, FillMode::Billboard);
  double sum[3] = {}, count = 0;
  for (int py = 0; py < Side - 1; ++py)
    for (int px = 0; px < Side - 1; ++px) {
      if (std::hypot(px - 127.5, py - 127.5) < 130) continue;
      std::uint16_t a = frame[static_cast<std::size_t>(py * Side + px)],
                    b = sky[static_cast<std::size_t>(py * Side + px)];
      sum[0] += (a >> 11) - (b >> 11);
      sum[1] += ((a >> 5) & 63) - ((b >> 5) & 63);
      sum[2] += (a & 31) - (b & 31);
      ++count;
    }
  ASSERT_GT(count, 10000);
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(sum[ch] / count, 0.0, 0.15) << "channel " << ch;
}

// The ground as the landscape draws it (mode 6, one level a face) at the
// lowest level a face turned towards the eye gets there, about the ambient
// 150 less a little where the vertex normals lean away: two triangles
// covering the texture texel for texel. Texels that level turns to pure black
// showed as black slivers along the shores.
TEST(ModelData, TheGroundIsNeverPureBlackUnderTheLightAtTheEye) {
  InitColourTables();
  TextureSet ground = LoadTexture(Textures()[3]);
  constexpr int Side = TextureSide, Level = 140;
  std::vector<std::uint16_t> frame(Side * Side, 0xFFFF);
  ScreenWidth = Side;
  ScreenHeight = Side;
  FramePtr = frame.data();
  DrawTriangle(FramePtr, ground, 0, 0, Side, 0, 0, Side, 0, 0, 255, 0, 0, 255, Level, Level, Level,
               FillMode::ShadedTexture);
  DrawTriangle(FramePtr, ground, Side, 0, Side, Side, 0, Side, 255, 0, 255, 255, 0, 255, Level, Level, Level,
               FillMode::ShadedTexture);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), std::uint16_t(0)), 0);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), std::uint16_t(0xFFFF)), 0);  // all of it drawn
}

}  // namespace
