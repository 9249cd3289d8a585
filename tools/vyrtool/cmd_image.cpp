// vyrtool image: decodes a ".pcx" (through its palette) or a ".dvk" picture with
// the show's own loaders and writes it as a PNG.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "archive/memory_stream.h"
#include "commands.h"
#include "gfx/pcx_loader.h"
#include "gfx/rle16_loader.h"
#include "png_file.h"

namespace {

constexpr int MaxSide = 8192;

bool EndsWith(const std::string& name, const char* suffix) {
  std::size_t n = std::strlen(suffix);
  if (name.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) return false;
  return true;
}

bool ParseSize(const char* text, int& width, int& height) {
  char* end = nullptr;
  long w = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != 0) return false;
  if (w < 1 || h < 1 || w > MaxSide || h > MaxSide) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace

int CmdImage(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  const char* file = nullptr;
  const char* size = nullptr;
  const char* output = nullptr;
  const char* archiveName = nullptr;
  for (int i = 1; i < argc; ++i) {
    bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--size") && hasValue)
      size = argv[++i];
    else if (!std::strcmp(argv[i], "-o") && hasValue)
      output = argv[++i];
    else if (!std::strcmp(argv[i], "--archive") && hasValue)
      archiveName = argv[++i];
    else if (argv[i][0] != '-' && !file)
      file = argv[i];
    else
      return UsageError(self);
  }
  if (!file || !size || !output) return UsageError(self);
  int width = 0, height = 0;
  if (!ParseSize(size, width, height)) {
    std::fprintf(stderr, "vyrtool image: bad size \"%s\" (expected WxH, each 1 to %d)\n", size, MaxSide);
    return 2;
  }
  std::string name = file;
  bool pcx = EndsWith(name, ".pcx");
  if (!pcx && !EndsWith(name, ".dvk")) {
    std::fprintf(stderr, "vyrtool image: %s: not a .pcx or .dvk picture\n", file);
    return 1;
  }

  Archive* archive = nullptr;
  if (archiveName) {
    archive = OpenArchive(archiveName);
    if (!archive) {
      std::fprintf(stderr, "vyrtool image: cannot open archive %s (error %d)\n", archiveName, ArchiveError);
      return 1;
    }
  }
  // The loaders take a missing file for an empty one, and see only what a
  // memory stream holds; say so instead.
  ArchiveFile probe;
  AssignFile(probe, file);
  ResetFile(probe);
  if (ArchiveError) {
    std::fprintf(stderr, "vyrtool image: %s: not found (error %d)\n", file, ArchiveError);
    if (archive) CloseArchive(archive);
    return 1;
  }
  const auto fileSize = static_cast<std::uint32_t>(FileLength(probe));
  CloseFile(probe);
  if (fileSize > static_cast<std::uint32_t>(StreamBufferSize)) {
    std::fprintf(stderr, "vyrtool image: %s: %u bytes: more than the %d the show's loaders read\n", file,
                 static_cast<unsigned>(fileSize), StreamBufferSize);
    if (archive) CloseArchive(archive);
    return 1;
  }

  AllocateStreamBuffer();
  // One place more than the picture, to tell data that goes on past it.
  const std::uint32_t area = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
  std::vector<std::uint16_t> pixels(area + 1, 0);
  std::uint32_t decoded = 0;
  if (pcx) {
    std::vector<std::uint8_t> indices(area + 1, 0);
    decoded = LoadPcx8(indices.data(), area + 1, file);
    PaletteToRgb565(indices.data(), pixels.data(), area * 2);
  } else {
    decoded = LoadRle16(pixels.data(), area + 1, file);
  }
  if (archive) CloseArchive(archive);

  std::string error;
  if (!WritePngRgb565(output, pixels.data(), width, height, error)) {
    std::fprintf(stderr, "vyrtool image: cannot write %s: %s\n", output, error.c_str());
    return 1;
  }
  // The picture is written all the same: it is what the show would draw.
  if (decoded < area) {
    std::fprintf(stderr, "vyrtool image: %s: the picture data is short: %u of %u pixels\n",
                 file, static_cast<unsigned>(decoded), static_cast<unsigned>(area));
    return 1;
  }
  if (decoded > area) {
    std::fprintf(stderr, "vyrtool image: %s: more picture data than %dx%d\n", file, width, height);
    return 1;
  }
  return 0;
}
