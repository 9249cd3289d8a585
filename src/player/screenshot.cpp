#include "player/screenshot.h"

#include <cstdio>

#include "files/png_file.h"
#include "files/replace_file.h"

namespace player {

using host::FileWriter;
using host::WriteNewFile;
using host::WritePngRgb565;

namespace {

std::string ScreenshotName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "vyr-%04d.png", number);
  return name;
}

}  // namespace

std::string SaveScreenshot(const std::uint16_t* pixels, int width, int height, std::string* why) {
  FileWriter writer;
  writer.write = [&](std::FILE* file, std::string& error) {
    return WritePngRgb565(file, pixels, width, height, error);
  };
  std::string reason;
  // The name is taken only when the picture is whole, and only if nobody has
  // it, also against a second vyr.
  const std::string name = WriteNewFile(ScreenshotName, 9999, writer, reason);
  if (name.empty()) {
    if (why)
      *why = reason;
    else
      std::fprintf(stderr, "vyr: cannot save the picture: %s\n", reason.c_str());
  }
  return name;
}

}  // namespace player
