// vyrtool image: decodes a ".pcx" (through its palette) or a ".dvk" picture with
// the show's own loaders and writes it as a PNG. A member is taken from the
// archive named and from nothing else: its bytes are handed to the loader in a
// memory file, since the loaders open by name and would prefer a plain file of
// the member's name in the current folder.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/memory_stream.h"
#include "archive_access.h"
#include "commands.h"
#include "files/png_file.h"
#include "gfx/pcx_loader.h"
#include "gfx/rle16_loader.h"

namespace {

constexpr int MaxSide = 8192;

// The show's pictures and textures, as the scenes load them.
struct KnownPicture {
  const char* name;
  int width, height;
};
constexpr KnownPicture KnownPictures[] = {
    {"all\\up.dvk", 640, 20},          {"all\\down.dvk", 640, 20},       {"qorb\\qorb.dvk", 640, 360},
    {"credz\\mask.pcx", 640, 360},     {"credz\\back.dvk", 640, 360},    {"credz\\drav.pcx", 230, 127},
    {"credz\\sarvon.pcx", 230, 127},   {"credz\\pelmar.pcx", 230, 127},  {"credz\\lumo.dvk", 340, 340},
    {"om\\om.dvk", 640, 360},          {"shrooms\\mask.pcx", 640, 360},  {"title\\back2.dvk", 640, 360},
    {"title\\vyr.pcx", 512, 126},      {"all\\om2.dvk", 640, 360},       {"shrooms\\pilz_b.pcx", 256, 256},
    {"shrooms\\pilz_p.pcx", 256, 256}, {"shrooms\\flare.pcx", 256, 256}, {"land\\land7.pcx", 256, 256},
    {"land\\water1.pcx", 256, 256},    {"land\\pilz5.pcx", 256, 256},    {"land\\phong.pcx", 256, 256},
    {"greetz\\t1.pcx", 256, 256},      {"greetz\\t2.pcx", 256, 256},     {"greetz\\t3.pcx", 256, 256},
    {"greetz\\t4.pcx", 256, 256},
};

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

// A PCX file's own size, from its header (the window's corners at bytes 4 to
// 11); false when the header is not a PCX one.
bool PcxHeaderSize(const std::string& path, int& width, int& height) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char h[12] = {};
  const bool read = std::fread(h, 1, sizeof h, f) == sizeof h;
  std::fclose(f);
  if (!read || h[0] != 0x0A) return false;
  const int x0 = h[4] | h[5] << 8, y0 = h[6] | h[7] << 8, x1 = h[8] | h[9] << 8, y1 = h[10] | h[11] << 8;
  if (x1 < x0 || y1 < y0 || x1 - x0 >= MaxSide || y1 - y0 >= MaxSide) return false;
  width = x1 - x0 + 1;
  height = y1 - y0 + 1;
  return true;
}

// The picture's middle, at most twice as wide as high, centred in a black
// square and shrunk to side x side, each pixel the mean of those it covers:
// an icon of a wide logo.
std::vector<std::uint16_t> Square(const std::vector<std::uint16_t>& pixels, int width, int height, int side) {
  const int cropW = std::min(width, 2 * height), cropX = (width - cropW) / 2;
  const int big = std::max(cropW, height);
  const int offX = (big - cropW) / 2, offY = (big - height) / 2;
  std::vector<std::uint16_t> out(std::size_t(side) * std::size_t(side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      long r = 0, g = 0, b = 0, n = 0;
      for (int sy = y * big / side; sy < (y + 1) * big / side; ++sy)
        for (int sx = x * big / side; sx < (x + 1) * big / side; ++sx, ++n) {
          const int px = sx - offX, py = sy - offY;
          if (px < 0 || py < 0 || px >= cropW || py >= height) continue;
          const std::uint16_t c = pixels[std::size_t(py) * std::size_t(width) + std::size_t(px + cropX)];
          r += c >> 11, g += (c >> 5) & 63, b += c & 31;
        }
      if (n)
        out[std::size_t(y) * std::size_t(side) + std::size_t(x)] =
            static_cast<std::uint16_t>((r / n) << 11 | (g / n) << 5 | (b / n));
    }
  return out;
}

}  // namespace

int CmdImage(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  const char* file = nullptr;
  const char* size = nullptr;
  const char* output = nullptr;
  const char* archiveName = nullptr;
  long long square = 0;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    const bool takesValue = !std::strcmp(argv[i], "--size") || !std::strcmp(argv[i], "-o") ||
                            !std::strcmp(argv[i], "--archive") || !std::strcmp(argv[i], "--square");
    if (takesValue && !hasValue) return UsageError(self, std::string(argv[i]) + " needs a value");
    if (!std::strcmp(argv[i], "--square")) {
      if (!ParseWholeNumber(argv[++i], 16, 1024, square)) return UsageError(self, "--square takes 16 to 1024");
    } else if (!std::strcmp(argv[i], "--size"))
      size = argv[++i];
    else if (!std::strcmp(argv[i], "-o"))
      output = argv[++i];
    else if (!std::strcmp(argv[i], "--archive"))
      archiveName = argv[++i];
    else if (argv[i][0] != '-' && !file)
      file = argv[i];
    else
      return UsageError(self, std::string("unexpected ") + argv[i]);
  }
  if (!file || !output) return UsageError(self, !file ? "give a picture" : "give -o OUT.png");
  if (!HasExtension(output, ".png")) return Fail("image", output, "only PNG pictures are written (name it .png)");
  const bool pcx = HasExtension(file, ".pcx");
  if (!pcx && !HasExtension(file, ".dvk")) return Fail("image", file, "not a .pcx or .dvk picture");
  // A missing file is said first, in the words every command uses for it.
  if (!archiveName && !LoadersTakeFile("image", file)) return ExitFailure;
  int width = 0, height = 0;
  if (size) {
    if (!ParseSize(size, width, height))
      return UsageError(
          self, std::string("bad size \"") + size + "\" (expected WxH, each 1 to " + std::to_string(MaxSide) + ")");
  } else {
    for (const KnownPicture& k : KnownPictures)
      if (NamesMatch(k.name, file)) width = k.width, height = k.height;
  }

  if (!width && !pcx)
    return UsageError(self, std::string(file) + " is not one of the show's pictures: give --size WxH");
  std::string loadName = file;
  int memberFd = -1;
  if (archiveName) {
    memberFd = MemberAsFile("image", archiveName, file, &loadName);
    if (memberFd < 0) return ExitFailure;
  }
  // A PCX says its own size; a DVK does not.
  if (!width && pcx) PcxHeaderSize(loadName, width, height);
  if (!width) {
    if (memberFd >= 0) close(memberFd);
    return UsageError(self, std::string(file) + " has no PCX header with its size: give --size WxH");
  }

  AllocateStreamBuffer();
  // One place more than the picture, to tell data that goes on past it.
  const std::uint32_t area = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
  std::vector<std::uint16_t> pixels(area + 1, 0);
  std::uint32_t decoded = 0;
  if (pcx) {
    std::vector<std::uint8_t> indices(area + 1, 0);
    decoded = LoadPcx8(indices.data(), area + 1, loadName.c_str());
    PaletteToRgb565(indices.data(), pixels.data(), area * 2);
  } else {
    decoded = LoadRle16(pixels.data(), area + 1, loadName.c_str());
  }
  if (memberFd >= 0) close(memberFd);

  std::string error;
  const bool written = square ? host::WritePngRgb565(output, Square(pixels, width, height, int(square)).data(),
                                                     int(square), int(square), error)
                              : host::WritePngRgb565(output, pixels.data(), width, height, error);
  if (!written) return Fail("image", output, error);
  // The picture is written all the same: it is what the show would draw.
  if (decoded < area) {
    std::fprintf(stderr, "vyrtool image: %s: the picture data is short: %u of %u pixels\n", file,
                 static_cast<unsigned>(decoded), static_cast<unsigned>(area));
    return ExitFailure;
  }
  if (decoded > area) {
    std::fprintf(stderr, "vyrtool image: %s: more picture data than %dx%d\n", file, width, height);
    return ExitFailure;
  }
  return 0;
}
