// The mesh pipeline per frame: placement, projection, lighting, the box test and billboards, at every width.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine3d/light.h"
#include "engine3d/transform.h"
#include "engine3d_test_util.h"
#include "platform/fixed_point.h"
#include "platform/lanes.h"

namespace {

constexpr Vec3 Unit = {1, 1, 1};
constexpr Vec3 Zero = {0, 0, 0};
constexpr std::int32_t Old = -777;

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseSceneBand();
    InitLightGlobals();
    // View x = world x, view y = -world z, depth = world y.
    LookAt({0, 0, 0}, {0, 1, 0});
    std::memset(mesh, 0, sizeof(Mesh));
    for (ProjectedPoint& p : mesh->projected) p = {Old, Old, Old};
    std::memset(mesh->shade, 0x42, sizeof mesh->shade);
  }
  void AddVertex(Point3i v, Point3i normal = {0, 0, 0}) {
    mesh->vertexNormals[mesh->vertexCount] = normal;
    mesh->vertices[mesh->vertexCount++] = v;
  }
  std::unique_ptr<Mesh> store = std::make_unique<Mesh>();
  Mesh* mesh = store.get();
};

TEST_F(TransformTest, ProjectsWithFocal512AroundTheBandCentre) {
  AddVertex({100, 1000, 0});
  AddVertex({-100, 2000, 300});
  AddVertex({0, 1000, -7});
  TransformMesh(*mesh, Unit, Zero, Zero);
  EXPECT_TRUE(mesh->visible);
  const ProjectedPoint expected[] = {{371, 180, 1000}, {320 - 25, 180 - 76, 2000}, {320, 183, 1000}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mesh->projected[i].sx, expected[i].sx) << i;
    EXPECT_EQ(mesh->projected[i].sy, expected[i].sy) << i;
    EXPECT_EQ(mesh->projected[i].z, expected[i].z) << i;
  }
}

// Scale, then rotate, then move; the eye is subtracted before the camera turns.
TEST_F(TransformTest, PlacementScalesRotatesThenTranslates) {
  AddVertex({100, 0, 0});
  const double quarter = std::acos(0.0);
  TransformMesh(*mesh, Vec3{2, 2, 2}, Vec3{quarter, 0, 0}, Vec3{0, 1000, 0});
  EXPECT_EQ(mesh->projected[0].sx, 320);
  EXPECT_EQ(mesh->projected[0].z, 1200);

  LookAt({0, -1000, 0}, {0, 0, 0});
  TransformMesh(*mesh, Vec3{3, 1, 1}, Zero, Vec3{0, 0, 50});
  EXPECT_EQ(mesh->projected[0].sx, 320 + 153);  // 300 * 512 div 1000
  EXPECT_EQ(mesh->projected[0].sy, 180 - 25);
  EXPECT_EQ(mesh->projected[0].z, 1000);
}

TEST_F(TransformTest, VertexAtOrBehindTheEyeKeepsItsOldScreenPoint) {
  AddVertex({5, 0, 7}, {0, -127, 0});
  AddVertex({5, -10, 7}, {0, -127, 0});
  LightIntensity = 400;
  TransformMesh(*mesh, Unit, Zero, Zero);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(mesh->projected[i].sx, Old);
    EXPECT_EQ(mesh->projected[i].sy, Old);
    EXPECT_EQ(mesh->shade[i], 0x42);
    EXPECT_EQ(mesh->viewNormals[i].z, 0);
  }
  EXPECT_EQ(mesh->projected[0].z, 0);
  EXPECT_EQ(mesh->projected[1].z, -10);
}

// A light 254 units in front of the vertex, straight along the view axis.
TEST_F(TransformTest, ShadeIsAmbientPlusLightOverDistance) {
  struct Case {
    std::int32_t intensity, ambient;
    Point3i normal;
    std::uint8_t shade;
  } cases[] = {
      {400, 130, {0, -127, 0}, 255},  // 130 + 200 = 330, clamped
      {400, 130, {0, 127, 0}, 0},     // 130 - 200 = -70, clamped
      {100, 130, {0, -127, 0}, 180},  // 130 + 50
      {100, 130, {127, 0, 0}, 130},   // at right angles: ambient only
      {2000, 80, {0, 90, 90}, 0},    {0, 165, {0, -127, 0}, 165},
  };
  for (const Case& c : cases) {
    SetUp();
    LightPosition = {0, 746, 0};
    LightIntensity = c.intensity;
    AmbientLevel = c.ambient;
    AddVertex({0, 1000, 0}, c.normal);
    TransformMesh(*mesh, Unit, Zero, Zero);
    EXPECT_EQ(mesh->shade[0], c.shade) << c.intensity << " " << c.normal.y;
  }
}

// A rolled camera looking down at a slant, a scaled, turned and moved mesh,
// negative coordinates and quotients that are not whole: the matrices are
// truncated toward zero when made integer, every product divided by 4096
// toward zero, and the light is placed by the world-to-view matrix alone.
// Worked with the rules in double precision and 64-bit integers.
TEST_F(TransformTest, ObliqueRolledCameraAndPlacedMeshTruncateTowardZero) {
  LookAt({-120, -900, 250}, {35, 40, -60}, 30);
  LightPosition = {-300, -200, 400};
  LightIntensity = 400;
  AmbientLevel = 130;
  AddVertex({-37, 15, -48}, {-70, 60, -80});
  AddVertex({53, -71, 22}, {90, -45, 60});
  AddVertex({-250, 300, -100}, {0, 127, 0});
  AddVertex({-5, -3, -7}, {-73, -73, -73});
  AddVertex({-2000, 6000, -900}, {0, -127, 0});
  TransformMesh(*mesh, Vec3{1.5, 0.75, 2}, Vec3{0.3, -0.2, 0.5}, Vec3{-40, 60, -25});
  const struct {
    ProjectedPoint p;
    Point3i normal;
    std::uint8_t shade;  // 130 + (-400 x t) div 512, t = (normal . d x 512) div |d|^2
  } expected[] = {
      {{272, 227, 1061}, {-63, 71, 76}, 97},    // t = 17352704 div 399075 = 43; 130 - 33
      {{316, 153, 955}, {72, -79, -46}, 125},   // t = 7; 130 - 5
      {{135, 307, 1177}, {-87, -51, 75}, 115},  // t = 20; 130 - 15
      {{278, 191, 1005}, {24, 123, -9}, 99},    // t = 40; 130 - 31
      // Far out: depth 4194 (4195 were the matrix floored); facing away,
      // t = -286947840 div 32777809 = -8 (-9 floored); 130 + 6.
      {{-243, 340, 4194}, {87, 51, -75}, 136},
  };
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(mesh->projected[i].sx, expected[i].p.sx) << i;
    EXPECT_EQ(mesh->projected[i].sy, expected[i].p.sy) << i;
    EXPECT_EQ(mesh->projected[i].z, expected[i].p.z) << i;
    EXPECT_EQ(mesh->viewNormals[i].x, expected[i].normal.x) << i;
    EXPECT_EQ(mesh->viewNormals[i].y, expected[i].normal.y) << i;
    EXPECT_EQ(mesh->viewNormals[i].z, expected[i].normal.z) << i;
    EXPECT_EQ(mesh->shade[i], expected[i].shade) << i;
  }
}

// The sixteen-vertex lanes leave every array exactly as the one-by-one loop
// does: vertices behind, at and in front of the eye, at the light, far enough
// out for the products to wrap, a count that leaves a tail of single vertices,
// and what the loop leaves alone (old screen points, shades) kept.
TEST_F(TransformTest, VertexLanesMatchOneByOne) {
  std::mt19937 rng(23);
  auto whole = [&](std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(rng);
  };
  auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
  std::unique_ptr<Mesh> plainStore = std::make_unique<Mesh>();
  Mesh& plain = *plainStore;
  for (int trial = 0; trial < 40; ++trial) {
    LookAt({real(-2000, 2000), real(-2000, 2000), real(-500, 500)},
           {real(-2000, 2000), real(-2000, 2000), real(-500, 500)}, real(-180, 180));
    LightPosition = {whole(-3000, 3000), whole(-3000, 3000), whole(-3000, 3000)};
    LightIntensity = whole(-5000, 5000);
    AmbientLevel = whole(-300, 300);
    const bool placed = trial % 2 == 1;  // unplaced, a vertex at the light lies exactly on it in view
    mesh->vertexCount = trial < 3 ? std::vector<std::int32_t>{16, 15, MeshVertexCapacity}[trial] : whole(0, 200);
    const std::int32_t reach = trial % 4 == 3 ? 1 << 24 : 4000;
    for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
      const int kind = whole(0, 9);
      mesh->vertices[i] =
          kind == 0 && !placed ? LightPosition
          : kind == 1 ? Point3i{TruncToInt32(Camera.eye.x), TruncToInt32(Camera.eye.y), TruncToInt32(Camera.eye.z)}
                      : Point3i{whole(-reach, reach), whole(-reach, reach), whole(-reach, reach)};
      mesh->vertexNormals[i] =
          kind == 2 ? Point3i{whole(INT32_MIN, INT32_MAX), whole(INT32_MIN, INT32_MAX), whole(INT32_MIN, INT32_MAX)}
                    : Point3i{whole(-127, 127), whole(-127, 127), whole(-127, 127)};
      mesh->projected[i] = {whole(-999, 999), whole(-999, 999), whole(-999, 999)};
      mesh->viewNormals[i] = {whole(-999, 999), whole(-999, 999), whole(-999, 999)};
      mesh->shade[i] = static_cast<std::uint8_t>(whole(0, 255));
    }
    std::memcpy(&plain, mesh, sizeof(Mesh));
    const Vec3 scale = placed ? Vec3{real(0.2, 3), real(0.2, 3), real(0.2, 3)} : Unit;
    const Vec3 angles = placed ? Vec3{real(-3, 3), real(-3, 3), real(-3, 3)} : Zero;
    const Vec3 position = placed ? Vec3{real(-500, 500), real(-500, 500), real(-500, 500)} : Zero;
    {
      CpuFeaturesGuard paths(CpuWidth::Plain);
      TransformMesh(plain, scale, angles, position);
    }
    TransformMesh(*mesh, scale, angles, position);
    ASSERT_EQ(std::memcmp(mesh->projected, plain.projected, sizeof plain.projected), 0) << trial;
    ASSERT_EQ(std::memcmp(mesh->viewNormals, plain.viewNormals, sizeof plain.viewNormals), 0) << trial;
    ASSERT_EQ(std::memcmp(mesh->shade, plain.shade, sizeof plain.shade), 0) << trial;
  }
}

TEST_F(TransformTest, ViewNormalsTurnWithObjectAndCamera) {
  AddVertex({0, 0, 0}, {127, 0, 0});
  const double quarter = std::acos(0.0);
  // x turns onto y, which is depth; the scale leaves normals alone.
  TransformMesh(*mesh, Vec3{5, 5, 5}, Vec3{quarter, 0, 0}, Vec3{0, 1000, 0});
  EXPECT_EQ(mesh->viewNormals[0].x, 0);
  EXPECT_EQ(mesh->viewNormals[0].y, 0);
  EXPECT_EQ(mesh->viewNormals[0].z, 127);
}

TEST_F(TransformTest, VertexAtTheLightKeepsItsShade) {
  LightIntensity = 400;
  LightPosition = {10, 1000, 10};
  AddVertex({10, 1000, 10}, {0, -127, 0});
  TransformMesh(*mesh, Unit, Zero, Zero);
  EXPECT_EQ(mesh->projected[0].z, 1000);
  EXPECT_EQ(mesh->shade[0], 0x42);
}

TEST_F(TransformTest, BoxTestRejectsMeshesWhollyOffOneSide) {
  struct Case {
    const char* what;
    Point3i lo, hi;
    bool visible;
  } cases[] = {
      {"right", {2000, 900, -10}, {3000, 1100, 10}, false},
      {"left", {-3000, 900, -10}, {-2000, 1100, 10}, false},
      {"above", {-10, 900, 2000}, {10, 1100, 3000}, false},
      {"below", {-10, 900, -3000}, {10, 1100, -2000}, false},
      {"behind", {-10, -200, -10}, {10, -100, 10}, false},
      {"far", {-10, 30000, -10}, {10, 40000, 10}, false},
      {"at the far distance", {-10, 25000, -10}, {10, 25000, 10}, true},
      {"just past the far distance", {-10, 25001, -10}, {10, 25001, 10}, false},
      {"from the right edge on", {625, 1000, -10}, {700, 1000, 10}, false},  // sx = 625 x 512 div 1000 + 320 = 640
      {"from one pixel inside the right edge", {624, 1000, -10}, {700, 1000, 10}, true},  // sx = 639
      {"split left and right", {-3000, 900, -10}, {3000, 1100, 10}, true},
      {"across the eye plane", {-10, -100, -10}, {10, 100, 10}, true},
      {"straddling the far distance", {-10, 20000, -10}, {10, 30000, 10}, true},
  };
  for (const Case& c : cases) {
    SetUp();
    AddVertex({0, 1000, 0});
    SetBox(*mesh, c.lo, c.hi);
    mesh->cullByBox = true;
    mesh->visible = !c.visible;
    TransformMesh(*mesh, Unit, Zero, Zero);
    EXPECT_EQ(mesh->visible, c.visible) << c.what;
    EXPECT_EQ(mesh->projected[0].z, c.visible ? 1000 : Old) << c.what;
  }
}

TEST_F(TransformTest, WithoutCullByBoxEveryMeshIsTransformed) {
  AddVertex({0, 1000, 0});
  SetBox(*mesh, {2000, 900, -10}, {3000, 1100, 10});
  TransformMesh(*mesh, Unit, Zero, Zero);
  EXPECT_TRUE(mesh->visible);
  EXPECT_EQ(mesh->projected[0].z, 1000);
}

TEST_F(TransformTest, BillboardIsAScreenSquareShrinkingWithDepth) {
  mesh->mode = FillMode::Billboard;
  AddVertex({0, 1000, 0});
  AddVertex({0, 100000, 0});
  AddVertex({0, 250000, 0});
  TransformMesh(*mesh, Unit, Zero, Zero);
  const std::int32_t n = 3;
  struct Case {
    int vertex;
    std::int32_t x, y, side, depth;
  } cases[] = {{0, 270, 230, 100, 1000}, {1, 320, 180, 1, 100000}, {2, 320, 180, 0, 250000}};
  for (const Case& c : cases) {
    const ProjectedPoint* p = mesh->projected;
    int i = c.vertex;
    EXPECT_EQ(p[i].sx, c.x) << i;
    EXPECT_EQ(p[i].sy, c.y) << i;
    EXPECT_EQ(p[n + i].sx, c.x + c.side) << i;
    EXPECT_EQ(p[n + i].sy, c.y) << i;
    EXPECT_EQ(p[2 * n + i].sx, c.x) << i;
    EXPECT_EQ(p[2 * n + i].sy, c.y - c.side) << i;
    EXPECT_EQ(p[3 * n + i].sx, c.x + c.side) << i;
    EXPECT_EQ(p[3 * n + i].sy, c.y - c.side) << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k * n + i].z, c.depth);
  }
  EXPECT_EQ(mesh->shade[0], 0x42);  // billboards are not lit
}

TEST_F(TransformTest, BillboardBehindTheEyeOnlyGetsItsDepth) {
  mesh->mode = FillMode::Billboard;
  AddVertex({0, -50, 0});
  TransformMesh(*mesh, Unit, Zero, Zero);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(mesh->projected[k].z, -50);
    EXPECT_EQ(mesh->projected[k].sx, Old);
  }
}

// Four corner entries per vertex: only the first 375 vertices fit in projected.
TEST_F(TransformTest, BillboardMeshStaysWithinItsCornerEntries) {
  mesh->mode = FillMode::Billboard;
  for (int i = 0; i < MeshVertexCapacity; ++i) AddVertex({0, 1000 + i, 0});
  TransformMesh(*mesh, Unit, Zero, Zero);
  EXPECT_EQ(mesh->projected[3 * 375 + 374].z, 1374);
  EXPECT_EQ(mesh->projected[1500].z, Old);
}

TEST_F(TransformTest, NormalsOfAFlatTriangle) {
  AddVertex({0, 0, 0});
  AddVertex({3, 0, 0});
  AddVertex({0, 5, 0});
  AddVertex({0, 0, 0});
  mesh->faces[0] = {0, 1, 2};
  mesh->faceCount = 1;
  mesh->vertexNormals[3] = {1, 2, 3};
  ComputeMeshNormals(*mesh);
  EXPECT_EQ(mesh->faceNormals[0].z, 15);
  EXPECT_EQ(mesh->faceNormals[0].x, 0);
  for (int v = 0; v < 3; ++v) EXPECT_EQ(mesh->vertexNormals[v].z, 127);
  EXPECT_EQ(mesh->vertexNormals[3].y, 2);  // in no face: left as it was
}

TEST_F(TransformTest, VertexNormalAveragesItsFaces) {
  // Vertex 0 is shared by a face in the z = 0 plane and one in the x = 0 plane.
  AddVertex({0, 0, 0});
  AddVertex({10, 0, 0});
  AddVertex({0, 10, 0});
  AddVertex({0, 0, 10});
  AddVertex({0, 0, 0});
  AddVertex({1, 1, 1}, {9, 9, 9});
  AddVertex({2, 2, 2});
  mesh->faces[0] = {0, 1, 2};
  mesh->faces[1] = {0, 2, 3};
  mesh->faces[2] = {4, 5, 6};  // degenerate: zero normal
  mesh->faceCount = 3;
  ComputeMeshNormals(*mesh);
  EXPECT_EQ(mesh->faceNormals[1].x, 100);
  const Point3i& n = mesh->vertexNormals[0];
  EXPECT_EQ(n.x, 90);  // 127 / sqrt 2 = 89.8
  EXPECT_EQ(n.y, 0);
  EXPECT_EQ(n.z, 90);
  EXPECT_EQ(mesh->vertexNormals[1].z, 127);
  EXPECT_EQ(mesh->vertexNormals[3].x, 127);
  EXPECT_EQ(mesh->vertexNormals[5].x, 0);
  EXPECT_EQ(mesh->vertexNormals[5].z, 0);
}

}  // namespace
