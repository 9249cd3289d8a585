// The draw list: faces sorted by depth, the hidden ones dropped, the list's capacity kept.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine3d/draw_list.h"
#include "engine3d/light.h"
#include "engine3d/transform.h"
#include "engine3d_test_util.h"

namespace {

// Checks which faces BuildDrawList puts into the global DrawList and in what order. The tests
// mostly skip the transform and write screen points with depths straight into a mesh's projected
// array, then read back the count, the sort keys and the mesh and face numbers. Meshes start
// zeroed, so a test sets just the flags it cares about. The last test runs the real chain instead:
// normals, camera, TransformMesh, then the list.
class DrawListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseSceneBand();
    // Zeroing resets the vertex and face counts that AddFace appends at, and leaves visible,
    // cullByBox and keepFarFaces false.
    std::memset(meshes.get(), 0, sizeof(Mesh) * 2);
  }
  // A face of three fresh vertices with the given screen points and depths.
  void AddFace(Mesh& m, std::initializer_list<ProjectedPoint> points) {
    // Taken before the points are appended, so the face names its own three vertices: a second
    // face gets 3, 4 and 5. The list must hold three points, since the face always takes three
    // indices.
    std::uint16_t first = static_cast<std::uint16_t>(m.vertexCount);
    for (const ProjectedPoint& p : points) m.projected[m.vertexCount++] = p;
    m.faces[m.faceCount++] = {first, std::uint16_t(first + 1), std::uint16_t(first + 2)};
  }
  // Counter-clockwise on screen (y down) around (x, y), all at one depth.
  void AddFrontFace(Mesh& m, std::int32_t x, std::int32_t y, std::int32_t z) {
    // The path goes down, then up to the right, which is counter-clockwise when y grows downwards.
    // Swapping the last two points would turn the face away and drop it.
    AddFace(m, {{x, y, z}, {x, y + 10, z}, {x + 10, y, z}});
  }
  std::unique_ptr<Mesh[]> meshes = std::make_unique<Mesh[]>(2);
};

TEST_F(DrawListTest, SortsByAverageDepthWithTheQuicksortsTieOrder) {
  const std::int32_t depths[] = {5, 3, 5, 1, 3, 5, 2, 5};
  for (std::int32_t z : depths) AddFrontFace(meshes[0], 100, 100, z);
  BuildDrawList(meshes.get(), 1);
  ASSERT_EQ(DrawList.count, 8);
  const std::int32_t keys[] = {1, 2, 3, 3, 5, 5, 5, 5};
  // Equal keys do not keep their insertion order: the depth 3 faces come out as 4, 1 and the depth
  // 5 faces as 7, 5, 0, 2. A quicksort that swaps equal keys around a middle pivot gives this
  // order when traced by hand; a stable sort would fail here.
  const std::uint16_t faces[] = {3, 6, 4, 1, 7, 5, 0, 2};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(DrawList.keys[i], keys[i]) << i;
    EXPECT_EQ(DrawList.entries[i].face, faces[i]) << i;
    EXPECT_EQ(DrawList.entries[i].mesh, 0) << i;
  }
}

TEST_F(DrawListTest, KeyIsTheTruncatedMeanDepthAcrossMeshes) {
  AddFace(meshes[0], {{100, 100, 10}, {100, 110, 10}, {110, 100, 11}});
  AddFace(meshes[1], {{100, 100, 9}, {100, 110, 9}, {110, 100, 9}});
  BuildDrawList(meshes.get(), 2);
  ASSERT_EQ(DrawList.count, 2);
  EXPECT_EQ(DrawList.keys[0], 9);
  EXPECT_EQ(DrawList.entries[0].mesh, 1);
  EXPECT_EQ(DrawList.keys[1], 10);  // 31 div 3
  EXPECT_EQ(DrawList.entries[1].mesh, 0);
}

TEST_F(DrawListTest, DropsFacesThatCannotBeSeen) {
  struct Case {
    const char* what;
    ProjectedPoint a, b, c;
    // Copied to the mesh's keepFarFaces. With it false, a face with all three depths at 25000 is
    // dropped, while a single vertex at 24999 keeps it listed.
    bool keepFar;
    bool listed;
  } cases[] = {
      {"front facing", {100, 100, 50}, {100, 110, 50}, {110, 100, 50}, false, true},
      {"clockwise", {100, 100, 50}, {110, 100, 50}, {100, 110, 50}, false, false},
      {"degenerate", {100, 100, 50}, {110, 110, 50}, {120, 120, 50}, false, false},
      {"one vertex at the eye", {100, 100, 0}, {100, 110, 50}, {110, 100, 50}, false, false},
      {"one vertex behind", {100, 100, 50}, {100, 110, -5}, {110, 100, 50}, false, false},
      {"partly far", {100, 100, 30000}, {100, 110, 30000}, {110, 100, 100}, false, true},
      {"all far", {100, 100, 25000}, {100, 110, 25000}, {110, 100, 25000}, false, false},
      {"all far, kept", {100, 100, 25000}, {100, 110, 25000}, {110, 100, 25000}, true, true},
      {"just short of far", {100, 100, 24999}, {100, 110, 25000}, {110, 100, 25000}, false, true},
      {"above the band", {100, -30, 5}, {100, -20, 5}, {110, -30, 5}, false, false},
      {"below the band", {100, 360, 5}, {100, 370, 5}, {110, 360, 5}, false, false},
      {"left of the band", {-20, 100, 5}, {-20, 110, 5}, {-10, 100, 5}, false, false},
      {"right of the band", {640, 100, 5}, {640, 110, 5}, {650, 100, 5}, false, false},
      {"across the left edge", {-20, 100, 5}, {-20, 110, 5}, {10, 100, 5}, false, true},
      {"across the bottom edge", {100, 350, 5}, {100, 370, 5}, {110, 350, 5}, false, true},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so the meshes are cleared by hand. Otherwise faces of earlier
    // cases would still be there and raise the count.
    SetUp();
    meshes[0].keepFarFaces = c.keepFar;
    AddFace(meshes[0], {c.a, c.b, c.c});
    BuildDrawList(meshes.get(), 1);
    EXPECT_EQ(DrawList.count, c.listed ? 1 : 0) << c.what;
  }
}

TEST_F(DrawListTest, InvisibleFlagCountsOnlyForBoxCulledMeshes) {
  AddFrontFace(meshes[0], 100, 100, 50);
  AddFrontFace(meshes[1], 100, 100, 60);
  meshes[0].visible = false;
  meshes[1].visible = false;
  // The one difference between the two meshes that matters: both are marked invisible, but mesh 0
  // leaves cullByBox false and so stays listed.
  meshes[1].cullByBox = true;
  BuildDrawList(meshes.get(), 2);
  ASSERT_EQ(DrawList.count, 1);
  EXPECT_EQ(DrawList.entries[0].mesh, 0);
  // Only meshes below the count take part.
  BuildDrawList(meshes.get(), 0);
  // The previous build left one entry, so this also shows that a build starts from an empty list.
  EXPECT_EQ(DrawList.count, 0);
}

TEST_F(DrawListTest, StopsAppendingWhenFull) {
  // Five meshes of 2500 faces offer 12500, more than the list can take.
  const int meshCount = 5;
  auto many = std::make_unique<Mesh[]>(meshCount);
  for (int m = 0; m < meshCount; ++m) {
    std::memset(&many[m], 0, sizeof(Mesh));
    // Faces share vertices: 2500 faces over 1500 vertices.
    for (int v = 0; v < 1500; v += 3) {
      // The depth encodes the mesh number, so a key of 1003 must belong to mesh 3.
      many[m].projected[v] = {100, 100, 1000 + m};
      many[m].projected[v + 1] = {100, 110, 1000 + m};
      many[m].projected[v + 2] = {110, 100, 1000 + m};
    }
    for (int f = 0; f < 2500; ++f) {
      // Cycles through 500 triangles, so each is used five times: face 501 starts at vertex 3
      // again.
      std::uint16_t base = static_cast<std::uint16_t>((f % 500) * 3);
      many[m].faces[f] = {base, std::uint16_t(base + 1), std::uint16_t(base + 2)};
    }
    many[m].faceCount = 2500;
  }
  BuildDrawList(many.get(), meshCount);
  ASSERT_EQ(DrawList.count, DrawListCapacity);
  for (int i = 1; i < DrawList.count; ++i) ASSERT_LE(DrawList.keys[i - 1], DrawList.keys[i]);
  EXPECT_EQ(DrawList.keys[DrawListCapacity - 1], 1004);  // the fifth mesh got one face in
  // Proves that the sort moved the entries along with their keys.
  for (int i = 0; i < DrawList.count; ++i) ASSERT_EQ(DrawList.keys[i], 1000 + DrawList.entries[i].mesh);
}

// Transform and list together: a quad seen from the front, then from behind.
TEST_F(DrawListTest, TransformedQuadIsListedOnlyFromItsFront) {
  InitLightGlobals();
  Mesh& quad = meshes[0];
  // In the x-z plane, its outside facing -y (towards an eye at negative y).
  const Point3i corners[] = {{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100}};
  for (const Point3i& c : corners) quad.vertices[quad.vertexCount++] = c;
  quad.faces[0] = {0, 1, 2};
  quad.faces[1] = {0, 2, 3};
  quad.faceCount = 2;
  ComputeMeshNormals(quad);
  // The edges (200, 0, 0) and (200, 0, 200) cross to (0, -40000, 0), which is scaled to a length
  // of 127.
  EXPECT_EQ(quad.vertexNormals[0].y, -127);

  LookAt({0, -1000, 0}, {0, 0, 0});
  TransformMesh(quad, Vec3{1, 1, 1}, Vec3{0, 0, 0}, Vec3{0, 0, 0});
  BuildDrawList(meshes.get(), 1);
  EXPECT_EQ(DrawList.count, 2);

  // From the other side the same corners run clockwise on screen. The mesh must be transformed
  // again, because the list reads the projected points and not the camera.
  LookAt({0, 1000, 0}, {0, 0, 0});
  TransformMesh(quad, Vec3{1, 1, 1}, Vec3{0, 0, 0}, Vec3{0, 0, 0});
  BuildDrawList(meshes.get(), 1);
  EXPECT_EQ(DrawList.count, 0);
}

}  // namespace
