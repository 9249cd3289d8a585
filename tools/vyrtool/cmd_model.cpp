// vyrtool model: loads a 3DS file with the show's own loader and describes what
// the show would get from it, as JSON. With --archive the member is read from
// that archive alone, handed to the loader in a memory file (the loader opens
// by name and would prefer a plain file of the member's name).
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "archive/archive_file.h"
#include "archive/memory_stream.h"
#include "archive_access.h"
#include "commands.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/load3ds.h"
#include "host/text_escape.h"

namespace {

// More than any scene's store holds; one place more tells a file with more.
constexpr std::int32_t ToolMeshesShown = 128;
Mesh ToolMeshes[ToolMeshesShown + 1];

std::string Number(double v) {
  if (!std::isfinite(v)) return "null";
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, v);
  return std::string(text, result.ptr);
}

std::string Text(const char* s) { return "\"" + host::EscapeControls(s, true) + "\""; }

std::string Triple(double x, double y, double z) { return "[" + Number(x) + ", " + Number(y) + ", " + Number(z) + "]"; }

std::string Track(const SplineTrack& t) {
  std::string out = "{\"keys\": " + std::to_string(t.count);
  if (t.count > 0)
    out += ", \"first\": " + std::to_string(t.keys[0].time) + ", \"last\": " + std::to_string(t.keys[t.count - 1].time);
  else
    out += ", \"first\": null, \"last\": null";
  return out + "}";
}

void PrintMesh(const Mesh& m, bool last) {
  std::printf("    {\"name\": %s, \"vertices\": %d, \"faces\": %d, \"mapping\": %d,\n", Text(m.name).c_str(),
              m.vertexCount, m.faceCount, m.mappingCount);
  std::printf("     \"box\": [");
  for (int i = 0; i < 8; ++i) {
    const Point3i& c = m.boxCorners[i];
    std::printf("%s%s", i ? ", " : "", Triple(c.x, c.y, c.z).c_str());
  }
  std::printf("],\n     \"centre\": %s, \"path\": %s}%s\n", Triple(m.centre.x, m.centre.y, m.centre.z).c_str(),
              Track(m.pathTrack).c_str(), last ? "" : ",");
}

// A clear message for the two cases Load3DS itself reports as 0 meshes; name is
// the file as the user gave it, loadName the one the loader opens.
bool CheckModelFile(const char* name, const char* loadName) {
  ArchiveFile file;
  AssignFile(file, loadName);
  ResetFile(file);
  if (ArchiveError != 0) {
    ReportArchiveError("model", name, ArchiveError);
    return false;
  }
  std::uint8_t id[2] = {0, 0};
  if (FileLength(file) >= 2) ReadBlock(file, id, 2);
  CloseFile(file);
  if (id[0] != 0x4D || id[1] != 0x4D) {
    std::fprintf(stderr, "vyrtool model: %s: not a 3DS file (it does not start with a 4D4Dh chunk)\n", name);
    return false;
  }
  return true;
}

}  // namespace

int CmdModel(int argc, char** argv) {
  const char* file = nullptr;
  const char* archiveName = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--archive") && i + 1 >= argc)
      return UsageError(*FindCommand(argv[0]), "--archive needs a value");
    if (!std::strcmp(argv[i], "--archive"))
      archiveName = argv[++i];
    else if (!file && argv[i][0] != '-')
      file = argv[i];
    else
      return UsageError(*FindCommand(argv[0]), std::string("unexpected ") + argv[i]);
  }
  if (!file) return UsageError(*FindCommand(argv[0]), "give a 3DS file");

  std::string loadName = file;
  int memberFd = -1;
  if (archiveName) {
    memberFd = MemberAsFile("model", archiveName, file, &loadName);
    if (memberFd < 0) return ExitFailure;
  } else if (!LoadersTakeFile("model", file)) {
    return ExitFailure;
  }
  AllocateStreamBuffer();
  // Load3DS leaves the camera and the light alone when the file has none. Any
  // value may come from a file, so the file is loaded twice over two different
  // marks: a mark that survives both loads was not written.
  bool ok = CheckModelFile(file, loadName.c_str());
  bool hasCamera = false, hasLight = false;
  std::int32_t count = 0;
  for (int pass = 0; ok && pass < 2; ++pass) {
    const double cameraMark = pass ? -1.5 : 2.5;
    const std::int32_t lightMark =
        pass ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
    Camera.eye.x = cameraMark;
    LightPosition.x = lightMark;
    count = Load3DS(loadName.c_str(), ToolMeshes, ToolMeshesShown + 1);
    hasCamera |= std::memcmp(&Camera.eye.x, &cameraMark, sizeof cameraMark) != 0;
    hasLight |= LightPosition.x != lightMark;
  }
  if (memberFd >= 0) close(memberFd);
  if (!ok) return 1;
  if (count > ToolMeshesShown) {
    std::fprintf(stderr, "vyrtool model: %s: only the first %d meshes are described\n", file, ToolMeshesShown);
    count = ToolMeshesShown;
  }

  std::printf("{\n  \"file\": %s,\n  \"meshes\": [\n", Text(file).c_str());
  for (std::int32_t i = 0; i < count; ++i) PrintMesh(ToolMeshes[i], i + 1 == count);
  std::printf("  ],\n");
  if (!hasCamera)
    std::printf("  \"camera\": null,\n");
  else
    std::printf("  \"camera\": {\"eye\": %s, \"target\": %s, \"roll\": %s},\n",
                Triple(Camera.eye.x, Camera.eye.y, Camera.eye.z).c_str(),
                Triple(Camera.target.x, Camera.target.y, Camera.target.z).c_str(), Number(Camera.roll).c_str());
  if (!hasLight)
    std::printf("  \"light\": null,\n");
  else
    std::printf("  \"light\": %s,\n", Triple(LightPosition.x, LightPosition.y, LightPosition.z).c_str());
  std::printf(
      "  \"tracks\": {\"camera_path\": %s, \"camera_target\": %s, \"camera_roll\": %s, \"light_path\": %s}\n}\n",
      Track(CameraPathTrack).c_str(), Track(CameraTargetTrack).c_str(), Track(CameraRollTrack).c_str(),
      Track(LightPathTrack).c_str());
  return 0;
}
