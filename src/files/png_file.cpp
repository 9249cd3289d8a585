/*
 * Writes RGB565 pixels as PNG pictures through libpng's simplified interface. The overload that
 * takes a path settles the real target first, then hands the stream overload to ReplaceFile as its
 * writer, so the picture is complete in a temporary file before it takes the name.
 */
#include "files/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace host {

namespace {

std::vector<std::uint8_t> WidenToRgb888(const std::uint16_t* pixels, int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
    std::uint32_t p = pixels[i];
    std::uint32_t red = p >> 11, green = (p >> 5) & 63, blue = p & 31;
    // Five bits become eight: red 20 gives 160 | 5 = 165, and 31 gives 248 | 7 = 255.
    rgb[i * 3] = static_cast<std::uint8_t>(red << 3 | red >> 2);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(green << 2 | green >> 4);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(blue << 3 | blue >> 2);
  }
  return rgb;
}

bool HoldsPngOrNothing(const std::string& path) {
  static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened counts as no picture, so a link to it is refused.
  if (!file) return false;
  std::uint8_t start[8];
  const std::size_t got = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  // An empty file passes, as nothing is lost by replacing it; one of 1 to 7 bytes does not.
  return got == 0 || (got == sizeof start && std::memcmp(start, Signature, sizeof start) == 0);
}

}  // namespace

const FileKind PngPicture{"a PNG picture", HoldsPngOrNothing};

bool WritePngRgb565(const std::string& path, const std::uint16_t* pixels, int width, int height, std::string& error) {
  std::string target;
  if (!FindWriteTarget(path, PngPicture, target, error)) return false;
  FileWriter writer;
  writer.write = [&](std::FILE* file, std::string& why) { return WritePngRgb565(file, pixels, width, height, why); };
  // Uses target, not path: renaming over a link's own name would replace the link instead of the
  // picture it leads to.
  return ReplaceFile(target, writer, error);
}

bool WritePngRgb565(std::FILE* file, const std::uint16_t* pixels, int width, int height, std::string& error) {
  std::vector<std::uint8_t> rgb = WidenToRgb888(pixels, width, height);
  png_image image;
  // libpng expects the structure zeroed before the version and the fields are set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_stdio(&image, file, 0, rgb.data(), width * 3, nullptr) == 0) {
    // libpng says "Write Error" for a failed write; the system says why.
    const int written = errno;
    // errno was saved first because building the string may change it. It is used only if the
    // stream itself failed; otherwise libpng's message tells more.
    error = std::string("cannot write: ") + (std::ferror(file) ? std::strerror(written) : image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace host
