// Files written by another program than our own writer, and the model command
// that describes them.
#include <gtest/gtest.h>

#include "support/run_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine3d/load3ds.h"
#include "engine3d_test_util.h"

namespace {

// OBJ indices start at 1 and run on across objects, so the triangle uses vertices 9 to 11 and
// texture points 5 to 7. In the box each vertex is paired with the same texture point in every
// face, so no vertex has to be split and the count of 8 can survive the export.
const char* const ObjModel =
    "o Box\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "f 1/1 3/3 2/2\nf 1/1 4/4 3/3\nf 5/1 6/2 7/3\nf 5/1 7/3 8/4\n"
    "o Tri\n"
    "v 0 0 5\nv 10 0 5\nv 0 10 5\n"
    "vt 0 0\nvt 1 0\nvt 0 1\n"
    "f 9/5 10/6 11/7\n";

bool HaveAssimp() { return ProgramAvailable("assimp"); }

// Writes the .obj and has assimp export it as 3DS; empty on failure.
std::string AssimpModel() {
  std::string obj = TempFile("model.obj");
  std::string tds = TempFile("model.3ds");
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // assimp opens it.
  std::ofstream(obj) << ObjModel;
  return RunCommand("assimp export '" + obj + "' '" + tds + "' 2>&1").code == 0 ? tds : std::string();
}

std::string Tool() { return std::string(VYR_BUILD_DIR) + "/vyrtool"; }

TEST(ExternalModel, AssimpExportLoadsWithTheRightCounts) {
  if (!HaveAssimp()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
  std::string path = AssimpModel();
  ASSERT_FALSE(path.empty());
  AllocateStreamBuffer();
  auto meshes = MeshStore(4);
  // There is room for four meshes, but the return value is the number found in the file.
  ASSERT_EQ(Load3DS(path.c_str(), meshes.data(), 4), 2);
  EXPECT_EQ(meshes[0].vertexCount, 8);
  EXPECT_EQ(meshes[0].faceCount, 4);
  // The OBJ box has four texture points, shared between corners; after loading there is one
  // mapping entry per vertex.
  EXPECT_EQ(meshes[0].mappingCount, 8);
  EXPECT_EQ(meshes[1].vertexCount, 3);
  EXPECT_EQ(meshes[1].faceCount, 1);
  EXPECT_EQ(meshes[1].mappingCount, 3);
  EXPECT_EQ(meshes[0].boxCorners[0].x, -1);
  // Corner 0 holds the lowest x, y and z of the box and corner 7 the highest.
  EXPECT_EQ(meshes[0].boxCorners[7].z, 1);
  EXPECT_EQ(meshes[1].boxCorners[7].x, 10);
  // The centre is the middle of the box, (0 + 10) / 2 = 5, not the mean of the three vertices,
  // which would be 3.33.
  EXPECT_EQ(meshes[1].centre.x, 5.0);
  EXPECT_EQ(meshes[1].centre.z, 5.0);
  // Face indices must be local to their mesh: the triangle's 9 to 11 in the OBJ have to end up
  // below 3.
  for (int i = 0; i < 2; ++i)
    for (int f = 0; f < meshes[i].faceCount; ++f) EXPECT_LT(meshes[i].faces[f].c, meshes[i].vertexCount);
}

TEST(ExternalModel, ModelCommandDescribesAnAssimpExport) {
  if (!HaveAssimp()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
  std::string path = AssimpModel();
  ASSERT_FALSE(path.empty());
  CommandResult model = RunCommand("'" + Tool() + "' model '" + path + "'");
  const std::string& json = model.out;
  ASSERT_EQ(model.code, 0) << json;
  // Valid JSON, and the counts as loaded.
  std::string check = TempFile("model.json");
  std::ofstream(check) << json;
  // Python parses the output independently and prints one word per mesh,
  // name:vertices/faces/mapping:path keys, then box corner 7 and the centre of the second mesh,
  // and the sorted track names. Invalid JSON or a missing field raises an exception, which shows
  // as a nonzero exit code.
  CommandResult checked = RunCommand(
      "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
      "print(\" \".join(\"%s:%d/%d/%d:%d\" % (m[\"name\"], m[\"vertices\"], m[\"faces\"], m[\"mapping\"], "
      "m[\"path\"][\"keys\"]) for m in d[\"meshes\"]), d[\"meshes\"][1][\"box\"][7], "
      "d[\"meshes\"][1][\"centre\"], sorted(d[\"tracks\"]))' '" +
      check + "'");
  ASSERT_EQ(checked.code, 0) << json;
  const std::string& summary = checked.out;
  // Cuts at the second space, which leaves just the words of the two meshes.
  EXPECT_EQ(summary.substr(0, summary.find(' ', summary.find(' ') + 1)), "BOX_BOX_0:8/4/8:0 TRI_TRI_1:3/1/3:0");
  EXPECT_NE(summary.find("[10, 10, 5] [5, 5, 5]"), std::string::npos) << summary;
  EXPECT_NE(summary.find("'camera_path', 'camera_roll', 'camera_target', 'light_path'"), std::string::npos) << summary;
  // The export has neither camera nor light.
  EXPECT_NE(json.find("\"camera\": null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"light\": null"), std::string::npos) << json;
}

TEST(ExternalModel, ModelCommandReportsTracksCameraAndLight) {
  TdsScene scene;
  // The mesh is stored as "Pilz" while its node below says "PILZ". The output shows the upper-case
  // name with the node's keys attached, so the two still find each other.
  scene.meshes = {{"Pilz", {{0, 0, 0}, {4, 0, 0}, {0, 4, 2}}, {{0, 1, 2}}, {}}};
  scene.cameras = {{"Cam", {1.5f, -300, 20}, {0, 0, 10}, 12.25f, 35}};
  scene.lights = {{"Omni", {10, 20.6f, -30}}};
  // The first list of a node holds position keys, the second roll keys. The camera thus gives a
  // path of three keys from 0 to 600 and a roll track with the single key 3. The light has no
  // node, so its path must report 0 keys with null for first and last.
  scene.nodes = {{TdsNodeKind::Object, "PILZ", {{5, {0, 0, 0}}, {250, {1, 1, 1}}}, {}},
                 {TdsNodeKind::Camera, "Cam", {{0, {0, 0, 0}}, {10, {0, 0, 0}}, {600, {0, 0, 0}}}, {{3, {0, 0, 0}}}}};
  std::string path = WriteScene(scene);
  CommandResult model = RunCommand("'" + Tool() + "' model '" + path + "'");
  const std::string& json = model.out;
  ASSERT_EQ(model.code, 0) << json;
  // These are plain substring checks, so field order and spacing count as well. The eye keeps its
  // fraction (1.5), while the light is rounded to whole numbers: 20.6 becomes 21.
  for (const char* expected :
       {"\"name\": \"PILZ\", \"vertices\": 3, \"faces\": 1, \"mapping\": 0",
        "\"centre\": [2, 2, 1], \"path\": {\"keys\": 2, \"first\": 5, \"last\": 250}",
        "\"camera\": {\"eye\": [1.5, -300, 20], \"target\": [0, 0, 10], \"roll\": 12.25}", "\"light\": [10, 21, -30]",
        "\"camera_path\": {\"keys\": 3, \"first\": 0, \"last\": 600}",
        "\"camera_roll\": {\"keys\": 1, \"first\": 3, \"last\": 3}",
        "\"light_path\": {\"keys\": 0, \"first\": null, \"last\": null}"})
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
}

// Values a file may hold are shown as they are, whatever the tool uses
// internally to tell "no camera" or "no light".
TEST(ExternalModel, ModelCommandShowsEveryCameraAndLightAndWarnsOnlyAboveItsCapacity) {
  TdsScene scene;
  // JSON has no NaN, so that coordinate must appear as null while the camera itself is still
  // shown.
  scene.cameras = {{"Cam", {std::nanf(""), 1, 2}, {0, 0, 10}, 0, 35}};
  // -3.0e9 lies below the 32-bit range and is expected at its lower limit, -2147483648.
  scene.lights = {{"Omni", {-3.0e9f, 5, 6}}};
  CommandResult odd = RunCommand("'" + Tool() + "' model '" + WriteScene(scene, "odd.3ds") + "' 2>&1");
  ASSERT_EQ(odd.code, 0) << odd.out;
  EXPECT_NE(odd.out.find("\"camera\": {\"eye\": [null, 1, 2], \"target\": [0, 0, 10]"), std::string::npos) << odd.out;
  EXPECT_NE(odd.out.find("\"light\": [-2147483648, 5, 6]"), std::string::npos) << odd.out;

  // 128 meshes just fit and give no warning; with 129 the last is left out with a warning, yet the
  // command still succeeds.
  for (int count : {128, 129}) {
    TdsScene many;
    for (int i = 0; i < count; ++i) many.meshes.push_back({"m" + std::to_string(i), {{0, 0, 0}}, {}, {}});
    std::string path = WriteScene(many, "many" + std::to_string(count) + ".3ds");
    // Errors go to a file of their own, so the warning can be checked apart from the JSON.
    CommandResult model = RunCommand("'" + Tool() + "' model '" + path + "' 2>'" + path + ".err'");
    ASSERT_EQ(model.code, 0) << count;
    const std::string warning = FileBytes(path + ".err");
    // Compares two truth values, so a warning at 128 fails the test just as a missing one at 129
    // does.
    EXPECT_EQ(warning.find("only the first 128 meshes") != std::string::npos, count > 128) << count << ": " << warning;
    EXPECT_NE(model.out.find("\"name\": \"M127\""), std::string::npos) << count;
    // Names count from 0, so M127 is the 128th mesh and M128 the first one beyond the capacity.
    EXPECT_EQ(model.out.find("\"name\": \"M128\""), std::string::npos) << count;
  }
}

// A plain file larger than the loader reads is refused as image refuses it,
// not described from its first 512000 bytes.
TEST(ExternalModel, ModelCommandRejectsMissingForeignAndOversizedFiles) {
  std::vector<std::uint8_t> oversized(600000, 0);
  // Gives the file the opening bytes of a 3DS file, so that its size is the reason for the refusal
  // and not its type.
  oversized[0] = oversized[1] = 0x4D;
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {TempFile("none.3ds"), "none.3ds: no such file\n"},
      {WriteBytes({'P', 'K', 3, 4, 0, 0, 0, 0}, "foreign.3ds"), "not a 3DS file"},
      {WriteBytes(oversized, "oversized.3ds"),
       "oversized.3ds: 600000 bytes: more than the 512000 the show's loaders read\n"},
  };
  for (const auto& c : cases) {
    CommandResult r = RunCommand("'" + Tool() + "' model '" + c.path + "' 2>&1");
    EXPECT_EQ(r.code, 1) << c.path;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // A refused file must not leave a partial description behind: even the key "meshes" may not
    // appear.
    EXPECT_EQ(r.out.find("meshes"), std::string::npos) << r.out;
  }
  // A call without a file is a usage error with exit code 2, distinct from the 1 for a file that
  // cannot be used.
  EXPECT_EQ(RunCommand("'" + Tool() + "' model 2>&1").code, 2);
}

// With --archive the model is the member: a plain file of the member's name in
// the current folder is not read.
TEST(ExternalModel, ModelCommandReadsTheArchiveNotAPlainFileOfTheSameName) {
  TdsScene member, decoy;
  member.meshes = {{"Inside", {{0, 0, 0}, {4, 0, 0}, {0, 4, 2}}, {{0, 1, 2}}, {}}};
  decoy.meshes = {{"Decoy", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {}}};
  const std::string folder = TempFile("model-archive");
  // Clears leftovers of an earlier run, then lays out two files that answer to the same relative
  // name: in/m/s.3ds, packed from inside "in" so that the member is called m/s.3ds, and the decoy
  // m/s.3ds beside a.zip.
  ASSERT_EQ(RunCommand("rm -rf '" + folder + "' && mkdir -p '" + folder + "/in/m' '" + folder + "/m' && cp '" +
                       WriteScene(member, "inside.3ds") + "' '" + folder + "/in/m/s.3ds' && cp '" +
                       WriteScene(decoy, "decoy.3ds") + "' '" + folder + "/m/s.3ds' && cd '" + folder + "/in' && '" +
                       Tool() + "' pack ../a.zip m/s.3ds")
                .code,
            0);
  // Running from this folder makes m/s.3ds a valid plain path as well, so the two sources really
  // compete.
  const std::string cd = "cd '" + folder + "' && '" + Tool() + "' model ";
  CommandResult fromArchive = RunCommand(cd + "m/s.3ds --archive a.zip");
  ASSERT_EQ(fromArchive.code, 0) << fromArchive.out;
  EXPECT_NE(fromArchive.out.find("\"name\": \"INSIDE\""), std::string::npos) << fromArchive.out;
  EXPECT_NE(fromArchive.out.find("\"file\": \"m/s.3ds\""), std::string::npos) << fromArchive.out;
  // Without --archive the same argument reads the decoy, which proves that it was there to be
  // picked up by mistake.
  EXPECT_NE(RunCommand(cd + "m/s.3ds").out.find("\"name\": \"DECOY\""), std::string::npos);
  CommandResult absent = RunCommand(cd + "m/none.3ds --archive a.zip 2>&1");
  EXPECT_EQ(absent.code, 1);
  EXPECT_NE(absent.out.find("vyrtool model: m/none.3ds: no such member in a.zip"), std::string::npos) << absent.out;
  // A failed ASSERT returns before this point; the folder then stays until the next run removes it
  // at its start.
  RunCommand("rm -rf '" + folder + "'");
}

}  // namespace
