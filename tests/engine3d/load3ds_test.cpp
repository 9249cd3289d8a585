// The 3DS loader on files of our own writing: meshes, camera, light and tracks, and files cut short or too large.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/load3ds.h"
#include "engine3d_test_util.h"

namespace {

// Checks Load3DS by writing scene files to the temporary folder, loading them and comparing the
// result. Most tests fill a TdsScene and let the writer turn it into bytes; others patch those
// bytes or build chunks by hand to reach layouts the writer does not produce. The loader returns
// the number of meshes and fills the caller's mesh array, but camera, light and their tracks go
// into globals that outlive a test. Tests that expect no change therefore plant known values there
// before loading. The stream buffer is allocated before each test body runs.
class Load3DSTest : public ::testing::Test {
 protected:
  void SetUp() override { AllocateStreamBuffer(); }
};

// The smallest mesh with vertices, a face and mapping. The x offset moves the whole triangle, and
// the name is what keyframer nodes are matched against.
TdsMesh Triangle(const std::string& name, float x = 0) {
  TdsMesh m;
  m.name = name;
  m.vertices = {{x, 0, 0}, {x + 10, 0, 0}, {x, 10, 0}};
  m.faces = {{0, 1, 2}};
  m.mapping = {{0, 0}, {1, 0}, {0, 1}};
  return m;
}

// Builds a recognisable track to plant in a global before a load. The same time gives the same
// bytes, so a test can build a second copy to compare with instead of saving the first.
SplineTrack Sentinel(std::int32_t time) {
  SplineTrack t;
  // The comparison covers the whole record, so unused keys and padding need fixed contents too.
  std::memset(&t, 0, sizeof t);
  SplineInit(t, 0.5, 5);
  SplineAddKey(t, time, 1, 2, 3);
  SplineAddKey(t, time + 1, 4, 5, 6);
  SplineComputeTangents(t);
  return t;
}

// Compares raw bytes, so a change to a key, a tangent, the count or the capacity shows up.
void ExpectSameTrack(const SplineTrack& a, const SplineTrack& b) { EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0); }

TEST_F(Load3DSTest, ReadsMeshesCameraAndLight) {
  TdsScene scene;
  TdsMesh rock;
  rock.name = "Rock.01";
  rock.vertices = {{1.2f, -3.7f, 8.0f}, {100.0f, 0.0f, -0.4f}, {0, 55.5f, 0}, {2, 2, 2}};
  rock.faces = {{0, 1, 2}, {2, 1, 3}};
  rock.mapping = {{0, 0}, {0.25f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.0f}};
  scene.meshes = {rock, Triangle("leaf")};
  scene.cameras = {{"Cam", {10, -200, 30.5f}, {0, 0, 12}, 7.5f, 35}};
  scene.lights = {{"Sun", {-10.5f, 20.4f, 99.6f}}};
  auto meshes = MeshStore(4);

  // The array has room for four, so the result of 2 is the number of meshes in the file and not
  // the limit.
  ASSERT_EQ(Load3DS(WriteScene(scene).c_str(), meshes.data(), 4), 2);

  const Mesh& m = meshes[0];
  EXPECT_STREQ(m.name, "ROCK.01");
  EXPECT_STREQ(meshes[1].name, "LEAF");
  ASSERT_EQ(m.vertexCount, 4);
  ASSERT_EQ(m.faceCount, 2);
  ASSERT_EQ(m.mappingCount, 4);
  // The loader rounds to the nearest integer: -3.7 becomes -4, -0.4 becomes 0, and the tie 55.5
  // goes to the even 56.
  const Point3i vertices[] = {{1, -4, 8}, {100, 0, 0}, {0, 56, 0}, {2, 2, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.vertices[i].x, vertices[i].x) << i;
    EXPECT_EQ(m.vertices[i].y, vertices[i].y) << i;
    EXPECT_EQ(m.vertices[i].z, vertices[i].z) << i;
  }
  EXPECT_EQ(m.faces[1].a, 2);
  EXPECT_EQ(m.faces[1].b, 1);
  EXPECT_EQ(m.faces[1].c, 3);
  EXPECT_EQ(m.mapping[1].u, 64);  // round(63.75)
  EXPECT_EQ(m.mapping[1].v, 255);
  EXPECT_EQ(m.mapping[2].v, 128);  // 127.5 rounds to even
  EXPECT_EQ(Camera.eye.x, 10.0);
  EXPECT_EQ(Camera.eye.y, -200.0);
  // Camera values keep their fractions, unlike vertices and the light position.
  EXPECT_EQ(Camera.eye.z, 30.5);
  EXPECT_EQ(Camera.target.z, 12.0);
  EXPECT_EQ(Camera.roll, 7.5);
  // The tie -10.5 goes to the even -10.
  EXPECT_EQ(LightPosition.x, -10);
  EXPECT_EQ(LightPosition.y, 20);
  EXPECT_EQ(LightPosition.z, 100);
}

TEST_F(Load3DSTest, RoundsVertexCoordinatesToEven) {
  // The first five values are ties, where rounding to even differs from rounding away from zero:
  // 2.5 gives 2, but 3.5 gives 4. The last three check ordinary rounding and a large value.
  const float in[] = {2.5f, 3.5f, -2.5f, -3.5f, 0.5f, 1.49f, -0.51f, 1e6f};
  const std::int32_t out[] = {2, 4, -2, -4, 0, 1, -1, 1000000};
  TdsScene scene;
  TdsMesh mesh;
  mesh.name = "r";
  // The negated y shows that rounding is symmetric about zero.
  for (float v : in) mesh.vertices.push_back({v, -v, v});
  scene.meshes = {mesh};
  auto meshes = MeshStore(1);
  ASSERT_EQ(Load3DS(WriteScene(scene).c_str(), meshes.data(), 1), 1);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(meshes[0].vertices[i].x, out[i]) << in[i];
    EXPECT_EQ(meshes[0].vertices[i].y, -out[i]) << in[i];
  }
}

TEST_F(Load3DSTest, FoldsMappingIntoByteRange) {
  struct Case {
    float value;
    // The value is scaled by 255 and rounded first. Results from 0 to 255 stay, so 1.0 gives 255;
    // larger ones are taken mod 255, so 1.5 gives 382 and then 127; negative ones count down from
    // 255, so -0.2 gives -51 and then 204.
    std::int32_t expected;
  } cases[] = {
      {0.0f, 0}, {1.0f, 255}, {1.5f, 127}, {-0.2f, 204}, {2.0f, 0}, {-1.0f, 255}, {0.5f, 128}, {-3.0f, 255},
  };
  TdsScene scene;
  TdsMesh mesh;
  mesh.name = "m";
  for (const Case& c : cases) {
    mesh.vertices.push_back({0, 0, 0});
    mesh.mapping.push_back({c.value, -c.value});
  }
  scene.meshes = {mesh};
  auto meshes = MeshStore(1);
  ASSERT_EQ(Load3DS(WriteScene(scene).c_str(), meshes.data(), 1), 1);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(meshes[0].mapping[i].u, cases[i].expected) << cases[i].value;
  EXPECT_EQ(meshes[0].mapping[2].v, 255 - 127);  // -1.5 -> -382 -> 255 - (382 mod 255)
}

TEST_F(Load3DSTest, BoxCornersAndCentre) {
  TdsScene scene;
  TdsMesh mesh;
  mesh.name = "box";
  mesh.vertices = {{-5, 1, 7}, {0, 4, 7}, {-2, 2, 20}};
  scene.meshes = {mesh, TdsMesh{"empty", {}, {}, {}}};
  auto meshes = MeshStore(2);
  ASSERT_EQ(Load3DS(WriteScene(scene).c_str(), meshes.data(), 2), 2);
  // Bits of the corner number choose between low and high bound: bit 0 for z, bit 1 for x, bit 2
  // for y. Corner 5 is thus low x, high y, high z.
  const Point3i corners[8] = {{-5, 1, 7}, {-5, 1, 20}, {0, 1, 7}, {0, 1, 20},
                              {-5, 4, 7}, {-5, 4, 20}, {0, 4, 7}, {0, 4, 20}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(meshes[0].boxCorners[i].x, corners[i].x) << i;
    EXPECT_EQ(meshes[0].boxCorners[i].y, corners[i].y) << i;
    EXPECT_EQ(meshes[0].boxCorners[i].z, corners[i].z) << i;
  }
  // Half the extent is truncated before the low bound is added, so the centre is a whole number.
  // For y that is 3 div 2 + 1 = 2, for z 13 div 2 + 7 = 13.
  EXPECT_EQ(meshes[0].centre.x, -3.0);  // 5 div 2 + -5
  EXPECT_EQ(meshes[0].centre.y, 2.0);
  EXPECT_EQ(meshes[0].centre.z, 13.0);

  const Mesh& empty = meshes[1];
  EXPECT_EQ(empty.vertexCount, 0);
  // With no vertices the bounds keep their starting values, the low one above the high one. The
  // centre still comes out as zero: -20000000 div 2 + 10000000.
  EXPECT_EQ(empty.boxCorners[0].x, 10000000);
  EXPECT_EQ(empty.boxCorners[1].z, -10000000);
  EXPECT_EQ(empty.boxCorners[7].y, -10000000);
  EXPECT_EQ(empty.centre.x, 0.0);
  EXPECT_EQ(empty.centre.y, 0.0);
  EXPECT_EQ(empty.centre.z, 0.0);
}

// The scene shared by the keyframer tests. Its tracks have different lengths (object 3 keys,
// camera 2, target 4, light 2), which helps to show a track that lands in the wrong place.
TdsScene AnimatedScene() {
  TdsScene scene;
  scene.meshes = {Triangle("Stone"), Triangle("Shroom")};
  scene.cameras = {{"Camera01", {0, -100, 0}, {0, 0, 0}, 0, 35}};
  scene.lights = {{"Omni01", {1, 2, 3}}};
  // The camera and its target carry the same name and differ by node kind. The last node names an
  // object that does not exist, so its keys have no mesh to go to.
  scene.nodes = {
      {TdsNodeKind::Object, "shroom", {{0, {0, 0, 0}}, {40, {10, 20, 30}}, {100, {-5, 0, 5}}}, {}},
      {TdsNodeKind::Camera, "Camera01", {{0, {0, -100, 0}}, {60, {0, -50, 10}}}, {{0, {0, 0, 0}}, {60, {45, 0, 0}}}},
      {TdsNodeKind::Target, "Camera01", {{5, {1, 1, 1}}, {6, {2, 2, 2}}, {7, {3, 3, 3}}, {8, {4, 4, 4}}}, {}},
      {TdsNodeKind::Light, "Omni01", {{0, {1, 2, 3}}, {30, {4, 5, 6}}}, {}},
      {TdsNodeKind::Object, "Nobody", {{0, {9, 9, 9}}, {1, {9, 9, 9}}}, {}},
  };
  return scene;
}

TEST_F(Load3DSTest, KeyframerTracksFollowTheEditorChunk) {
  auto meshes = MeshStore(2);
  ASSERT_EQ(Load3DS(WriteScene(AnimatedScene()).c_str(), meshes.data(), 2), 2);

  // The node name differs from the object's only in letter case.
  const SplineTrack& path = meshes[1].pathTrack;
  ASSERT_EQ(path.count, 3);
  // The capacity follows the number of keys in the file, not the fixed maximum.
  EXPECT_EQ(path.capacity, 3);
  EXPECT_EQ(path.tension, 0.5);
  EXPECT_EQ(path.keys[1].time, 40);
  EXPECT_EQ(path.keys[1].position.y, 20.0);
  // Half the difference between the neighbouring keys: 0.5 * (-5 - 0).
  EXPECT_EQ(path.keys[1].tangent.x, -2.5);  // tangents computed after loading
  EXPECT_EQ(meshes[0].pathTrack.count, 0);

  ASSERT_EQ(CameraPathTrack.count, 2);
  EXPECT_EQ(CameraPathTrack.keys[1].position.z, 10.0);
  ASSERT_EQ(CameraRollTrack.count, 2);
  EXPECT_EQ(CameraRollTrack.keys[1].time, 60);
  // A roll is a single number, so it sits in x and leaves y at zero.
  EXPECT_EQ(CameraRollTrack.keys[1].position.x, 45.0);
  EXPECT_EQ(CameraRollTrack.keys[1].position.y, 0.0);
  ASSERT_EQ(CameraTargetTrack.count, 4);
  EXPECT_EQ(CameraTargetTrack.keys[3].time, 8);
  ASSERT_EQ(LightPathTrack.count, 2);
  EXPECT_EQ(LightPathTrack.keys[1].position.x, 4.0);
}

TEST_F(Load3DSTest, KeyframerBeforeEditorIsNotRead) {
  TdsScene scene = AnimatedScene();
  // Places the keyframer chunk ahead of the editor chunk. Its tracks are then passed over, and the
  // planted ones must survive byte for byte.
  scene.keyframerFirst = true;
  CameraPathTrack = Sentinel(1000);
  CameraTargetTrack = Sentinel(2000);
  CameraRollTrack = Sentinel(3000);
  LightPathTrack = Sentinel(4000);
  auto meshes = MeshStore(2);
  ASSERT_EQ(Load3DS(WriteScene(scene).c_str(), meshes.data(), 2), 2);
  ExpectSameTrack(CameraPathTrack, Sentinel(1000));
  ExpectSameTrack(CameraTargetTrack, Sentinel(2000));
  ExpectSameTrack(CameraRollTrack, Sentinel(3000));
  ExpectSameTrack(LightPathTrack, Sentinel(4000));
  EXPECT_EQ(meshes[1].pathTrack.count, 0);
  EXPECT_EQ(Camera.eye.y, -100.0);  // the editor part is read all the same
}

TEST_F(Load3DSTest, FileWithoutMainChunkChangesNothing) {
  std::vector<std::uint8_t> bytes = WriteTds(AnimatedScene());
  // Ids are stored low byte first, so changing byte 0 alters the low half of the main chunk's id.
  bytes[0] = 0x4E;  // 4D4Eh
  CameraPathTrack = Sentinel(10);
  LightPathTrack = Sentinel(20);
  LightPosition = {7, 8, 9};
  Camera.eye = {1, 2, 3};
  Camera.roll = 4;
  auto meshes = MeshStore(2);
  // A marker: the loader must not even clear the meshes when it rejects a file.
  meshes[0].vertexCount = 77;
  EXPECT_EQ(Load3DS(WriteBytes(bytes, "bad.3ds").c_str(), meshes.data(), 2), 0);
  EXPECT_EQ(meshes[0].vertexCount, 77);
  ExpectSameTrack(CameraPathTrack, Sentinel(10));
  ExpectSameTrack(LightPathTrack, Sentinel(20));
  EXPECT_EQ(LightPosition.x, 7);
  EXPECT_EQ(Camera.eye.x, 1.0);
  EXPECT_EQ(Camera.roll, 4.0);

  // A file that cannot be opened gives the same result as a rejected one: zero meshes and an
  // untouched array.
  EXPECT_EQ(Load3DS(TempFile("missing.3ds").c_str(), meshes.data(), 2), 0);
  EXPECT_EQ(meshes[0].vertexCount, 77);
}

TEST_F(Load3DSTest, StopsAtTheMeshArraysLength) {
  TdsScene scene;
  scene.meshes = {Triangle("a"), Triangle("b"), Triangle("c")};
  scene.cameras = {{"cam", {1, 2, 3}, {4, 5, 6}, 0, 35}};
  auto meshes = MeshStore(3);
  // The array really holds three meshes but the loader is told two, so a write past the limit
  // would overwrite this marker instead of foreign memory.
  meshes[2].vertexCount = -1;
  EXPECT_EQ(Load3DS(WriteScene(scene).c_str(), meshes.data(), 2), 2);
  EXPECT_STREQ(meshes[1].name, "B");
  EXPECT_EQ(meshes[2].vertexCount, -1);
  EXPECT_EQ(Camera.target.z, 6.0);  // what follows the surplus meshes is still read
}

TEST_F(Load3DSTest, StopsAtVertexFaceAndMappingCapacity) {
  TdsScene scene;
  TdsMesh big;
  big.name = "big";
  for (int i = 0; i < 1600; ++i) {
    big.vertices.push_back({float(i), 0, 0});
    big.mapping.push_back({0.5f, 0.5f});
  }
  // Indices stay at 1400 or below, so the faces name vertices that are kept. Otherwise they would
  // be dropped as invalid and the face count would not reach its capacity.
  for (int i = 0; i < 2600; ++i) big.faces.push_back({std::uint16_t(i % 1400), std::uint16_t(i % 1400 + 1), 0});
  scene.meshes = {big, Triangle("after")};
  auto meshes = MeshStore(2);
  ASSERT_EQ(Load3DS(WriteScene(scene).c_str(), meshes.data(), 2), 2);
  EXPECT_EQ(meshes[0].vertexCount, MeshVertexCapacity);
  EXPECT_EQ(meshes[0].mappingCount, MeshVertexCapacity);
  EXPECT_EQ(meshes[0].faceCount, MeshFaceCapacity);
  EXPECT_EQ(meshes[0].vertices[1500].x, 1500);
  // The box covers the kept vertices alone. Vertex i lies at x = i, so a high bound of 1500 means
  // vertex 1500 was the last one stored, although the file goes on to 1599.
  EXPECT_EQ(meshes[0].boxCorners[7].x, 1500);
  // The surplus is skipped correctly, so the next object is read from its proper start.
  EXPECT_STREQ(meshes[1].name, "AFTER");
  EXPECT_EQ(meshes[1].vertexCount, 3);
}

TEST_F(Load3DSTest, DropsFacesNamingMissingVertices) {
  TdsScene scene;
  TdsMesh mesh = Triangle("t");
  // With three vertices, indices 0 to 2 are valid, so the second and fourth faces must go.
  mesh.faces = {{0, 1, 2}, {0, 3, 1}, {2, 1, 0}, {65535, 0, 1}, {1, 2, 0}};
  scene.meshes = {mesh};
  auto meshes = MeshStore(1);
  ASSERT_EQ(Load3DS(WriteScene(scene).c_str(), meshes.data(), 1), 1);
  ASSERT_EQ(meshes[0].faceCount, 3);
  // The survivors close up: the third face in the file becomes face 1, the fifth becomes face 2.
  EXPECT_EQ(meshes[0].faces[1].a, 2);
  EXPECT_EQ(meshes[0].faces[2].a, 1);
}

TEST_F(Load3DSTest, LongTrackKeepsTheFirstKeysThatFit) {
  TdsScene scene;
  scene.meshes = {Triangle("t")};
  TdsNode node{TdsNodeKind::Object, "t", {}, {}};
  // The frame is twice the key number, so frame 100 at key 50 shows that keys are kept from the
  // start of the track.
  for (int i = 0; i < 70; ++i) node.position.push_back({i * 2, {float(i), 0, 0}});
  scene.nodes = {node};
  auto meshes = MeshStore(1);
  ASSERT_EQ(Load3DS(WriteScene(scene).c_str(), meshes.data(), 1), 1);
  EXPECT_EQ(meshes[0].pathTrack.capacity, SplineKeyCapacity);
  EXPECT_EQ(meshes[0].pathTrack.count, SplineKeyCapacity);
  EXPECT_EQ(meshes[0].pathTrack.keys[50].time, 100);
}

// The format keeps vertex, mapping and face counts and node numbers in 16 bits.
TEST_F(Load3DSTest, WriterRefusesCountsTheFormatCannotHold) {
  TdsMesh many = Triangle("many");
  many.vertices.resize(65536, {0, 0, 0});
  TdsMesh mapped = Triangle("mapped");
  mapped.mapping.resize(65536, {0, 0});
  TdsMesh faced = Triangle("faced");
  faced.faces.resize(65536, {0, 1, 2});
  // Each mesh exceeds a different count by one, since 65535 is the largest 16-bit value. The
  // writer answers with an empty result instead of a file with a wrapped count.
  for (const TdsMesh& m : {many, mapped, faced})
    EXPECT_TRUE(WriteTds(TdsScene{{m}, {}, {}, {}, 0, 0, false}).empty()) << m.name;
  TdsScene nodes;
  nodes.nodes.resize(65536, {TdsNodeKind::Light, "l", {}, {}});
  EXPECT_TRUE(WriteTds(nodes).empty());
  many.vertices.resize(65535);
  // The largest count that fits is still accepted, so the limit is not one too low.
  EXPECT_FALSE(WriteTds(TdsScene{{many}, {}, {}, {}, 0, 0, false}).empty());
}

// Chunks put together by hand, so the track layout is checked against the
// format rather than against our own writer.
using Bytes = std::vector<std::uint8_t>;

// Joins the parts behind a six-byte header of id and length. The length is written as zero and
// patched at offset 2 once the size is known, and it includes the header, so a chunk without parts
// has length 6.
Bytes Chunk(std::uint16_t id, std::initializer_list<Bytes> parts) {
  ByteWriter w;
  w.U16(id);
  w.U32(0);
  for (const Bytes& p : parts) w.Bytes(p);
  w.PatchU32(2, static_cast<std::uint32_t>(w.Size()));
  return w.bytes;
}

// Holds the name of the object a node animates, then three 16-bit words. In a node it has to come
// before the tracks, as the tests place it.
Bytes NodeHeader(const char* name) {
  ByteWriter w;
  w.CText(name);
  w.U16(0x4000);
  w.U16(0);
  w.U16(0xFFFF);
  return Chunk(0xB010, {w.bytes});
}

// Nests the chunks as the format does: the name, then a mesh chunk with the vertex and face lists.
// There is no mapping list.
Bytes OneTriangleObject(const char* name) {
  ByteWriter obj, vertices, faces;
  obj.CText(name);
  vertices.U16(3);
  for (float f : {0.f, 0.f, 0.f, 10.f, 0.f, 0.f, 0.f, 10.f, 0.f}) vertices.F32(f);
  faces.U16(1);
  // A face record has four words: three vertex indices and one further word, here 7, which must
  // not be taken for a vertex.
  for (std::uint16_t i : {0, 1, 2, 7}) faces.U16(i);
  return Chunk(0x4000, {obj.bytes, Chunk(0x4100, {Chunk(0x4110, {vertices.bytes}), Chunk(0x4120, {faces.bytes})})});
}

// Flags, eight bytes the loader passes over, the key count, then per key the
// frame, the key flags and the value.
TEST_F(Load3DSTest, ReadsAHandWrittenPositionTrackAndNoRollOutsideACamera) {
  ByteWriter track, roll;
  track.U16(0x0040);
  // Filled with a non-zero value, so a loader that skipped too few bytes would read a wrong key
  // count.
  for (int i = 0; i < 8; ++i) track.U8(0xAA);
  track.U32(2);
  track.U32(7);
  track.U16(0);
  for (float f : {1.5f, -2.0f, 300.25f}) track.F32(f);
  // Does not fit in 16 bits, so this key shows that frames are read as 32-bit numbers.
  track.U32(0x10000);
  track.U16(0);
  for (float f : {-8.0f, 0.5f, 4.0f}) track.F32(f);
  roll.U16(0);
  roll.Zeros(8);
  roll.U32(1);
  roll.U32(3);
  roll.U16(0);
  roll.F32(90.0f);
  const Bytes file = Chunk(0x4D4D, {Chunk(0x3D3D, {OneTriangleObject("Rock")}),
                                    Chunk(0xB000, {Chunk(0xB002, {NodeHeader("ROCK"), Chunk(0xB020, {track.bytes}),
                                                                  Chunk(0xB024, {roll.bytes})})})});
  CameraRollTrack = Sentinel(500);
  auto meshes = MeshStore(1);
  ASSERT_EQ(Load3DS(WriteBytes(file, "hand.3ds").c_str(), meshes.data(), 1), 1);
  const SplineTrack& path = meshes[0].pathTrack;
  ASSERT_EQ(path.count, 2);
  EXPECT_EQ(path.keys[0].time, 7);
  EXPECT_EQ(path.keys[0].position.x, 1.5);
  EXPECT_EQ(path.keys[0].position.y, -2.0);
  EXPECT_EQ(path.keys[0].position.z, 300.25);
  EXPECT_EQ(path.keys[1].time, 0x10000);
  EXPECT_EQ(path.keys[1].position.x, -8.0);
  EXPECT_EQ(path.keys[1].position.z, 4.0);
  ExpectSameTrack(CameraRollTrack, Sentinel(500));  // an object's roll is not the camera's
}

// Each scan ends with the chunk that holds it: a node placed after the
// keyframer chunk is no longer taken for one of its nodes.
TEST_F(Load3DSTest, NodesOutsideTheKeyframerAreNotRead) {
  TdsScene scene;
  scene.meshes = {Triangle("Stone"), Triangle("Shroom")};
  scene.nodes = {{TdsNodeKind::Object, "shroom", {{0, {0, 0, 0}}, {40, {10, 20, 30}}}, {}}};
  ByteWriter track;
  track.U16(0);
  track.Zeros(8);
  track.U32(1);
  track.U32(5);
  track.U16(0);
  for (float f : {1.f, 2.f, 3.f}) track.F32(f);
  ByteWriter w;
  w.Bytes(WriteTds(scene));
  // The stray node names a real mesh and has a well-formed track, so its position in the file is
  // the sole reason to ignore it.
  w.Bytes(Chunk(0xB002, {NodeHeader("STONE"), Chunk(0xB020, {track.bytes})}));
  // Extends the main chunk over the appended node. Without this the node would lie outside the
  // main chunk as well, and the test would say nothing about the keyframer's end.
  w.PatchU32(2, static_cast<std::uint32_t>(w.Size()));
  auto meshes = MeshStore(2);
  ASSERT_EQ(Load3DS(WriteBytes(w.bytes, "stray.3ds").c_str(), meshes.data(), 2), 2);
  EXPECT_EQ(meshes[0].pathTrack.count, 0);
  EXPECT_EQ(meshes[1].pathTrack.count, 2);
}

// Editors, named objects and meshes laid out so that a scan running past the
// end of its own chunk meets every later chunk of the next kind: each editor's
// one child reaches over the other editors to the named objects, each named
// object's child reaches over the other objects to the meshes.
Bytes InterleavedScene(std::uint32_t count) {
  // An editor is its own header plus one child header, 6 + 6. An object is a header, the name with
  // its terminator and a child header, 6 + 2 + 6. The offsets below depend on these sizes.
  constexpr std::uint32_t EditorSize = 12, ObjectSize = 14;
  const std::uint32_t objectsAt = 6 + EditorSize * count, meshesAt = objectsAt + ObjectSize * count;
  ByteWriter w;
  auto header = [&w](std::uint16_t id, std::uint32_t length) {
    w.U16(id);
    w.U32(length);
  };
  // Must be called before the child's header is written, because the length counts from the start
  // of that header. With a count of 10 the objects begin at 126, and the first editor's child at
  // 12 gets a length of 114.
  auto reachTo = [&w](std::uint32_t to) { return to - static_cast<std::uint32_t>(w.Size()); };
  header(0x4D4D, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    header(0x3D3D, EditorSize);
    header(0x0001, reachTo(objectsAt));
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    header(0x4000, ObjectSize);
    w.CText("A");
    header(0x4001, reachTo(meshesAt));
  }
  for (std::uint32_t i = 0; i < count; ++i) header(0x4100, 6);
  w.PatchU32(2, static_cast<std::uint32_t>(w.Size()));
  return w.bytes;
}

// Read to the end of the file, the scans of that layout visit count^3
// headers. Ended with their chunks, they visit each header of the main level
// once, and each editor's one child.
TEST_F(Load3DSTest, EveryScanEndsWithItsChunk) {
  for (std::uint32_t count : {10u, 100u}) {
    auto meshes = MeshStore(3);
    EXPECT_EQ(Load3DS(WriteBytes(InterleavedScene(count), "interleaved.3ds").c_str(), meshes.data(), 3), 0);
    // One main header, then four per round: an editor, its child, an object and a mesh. That makes
    // 41 for 10 and 401 for 100, so the work grows linearly.
    EXPECT_EQ(Load3DSChunksVisited, 1 + 4 * std::int64_t{count}) << count;
  }
}

// Every cut of a file loads without reading past it and keeps what came before.
TEST_F(Load3DSTest, TruncatedFilesKeepWhatWasRead) {
  std::vector<std::uint8_t> whole = WriteTds(AnimatedScene());
  auto meshes = MeshStore(2);
  std::string path = TempFile("cut.3ds");
  std::int32_t lastCount = 0;
  // Runs from the empty file up to and including the complete one, which the last check relies on.
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    std::remove(path.c_str());  // a fresh file each time: rewriting one in place waits for the disk
    ASSERT_TRUE(WriteFileBytes(path, std::vector<std::uint8_t>(whole.begin(), whole.begin() + size)));
    std::int32_t count = Load3DS(path.c_str(), meshes.data(), 2);
    // A longer piece of the same file can never yield fewer meshes.
    ASSERT_GE(count, lastCount) << size;
    ASSERT_LE(meshes[0].vertexCount, 3);
    lastCount = count;
  }
  EXPECT_EQ(lastCount, 2);
}

TEST_F(Load3DSTest, ChunkShorterThanItsHeaderEndsTheScan) {
  TdsScene scene;
  scene.meshes = {Triangle("a")};
  std::vector<std::uint8_t> bytes = WriteTds(scene);
  // Append an editor chunk that claims a length of 0, then a second object.
  ByteWriter w;
  w.Bytes(bytes);
  w.U16(0x3D3D);
  // A scan that advances by the chunk's length would stay on this spot forever, so a length below
  // the six header bytes has to end it.
  w.U32(0);
  std::vector<std::uint8_t> more = WriteTds(TdsScene{{Triangle("b")}, {}, {}, {}, 0, 0, false});
  // Leaves out the second file's main header, so its chunks continue inside the first file's main
  // chunk.
  w.Bytes(more.data() + 6, more.size() - 6);
  w.PatchU32(2, static_cast<std::uint32_t>(w.Size()));
  auto meshes = MeshStore(3);
  EXPECT_EQ(Load3DS(WriteBytes(w.bytes, "zero.3ds").c_str(), meshes.data(), 3), 1);
}

}  // namespace
