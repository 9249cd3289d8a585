/*
 * Writes a 5-6-5 picture as an 8-bit RGB PNG through libpng. Both overloads share WriteRgb565 and
 * differ only in the last libpng call, to a path or to an open file. On failure they return false
 * with libpng's message in error; on success error is untouched.
 */
#include "host/png_file.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace host {

namespace {

std::vector<std::uint8_t> WidenToRgb888(const std::uint16_t* pixels, int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
    std::uint32_t p = pixels[i];
    std::uint32_t red = p >> 11, green = (p >> 5) & 63, blue = p & 31;
    // The top bits are repeated below so that full scale stays full scale: red 31 gives 248 | 7 =
    // 255, where the shift alone would stop at 248.
    rgb[i * 3] = static_cast<std::uint8_t>(red << 3 | red >> 2);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(green << 2 | green >> 4);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(blue << 3 | blue >> 2);
  }
  return rgb;
}

// Writes through libpng's simplified interface to a path or to an open file.
template <typename Write>
bool WriteRgb565(const std::uint16_t* pixels, int width, int height, std::string& error, Write write) {
  std::vector<std::uint8_t> rgb = WidenToRgb888(pixels, width, height);
  png_image image;
  // libpng expects the opaque pointer in this struct to be null before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (!write(&image, rgb.data(), width * 3)) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

bool WritePngRgb565(const std::string& path, const std::uint16_t* pixels, int width, int height,
                    std::string& error) {
  return WriteRgb565(pixels, width, height, error, [&](png_image* image, const std::uint8_t* rgb, int stride) {
    return png_image_write_to_file(image, path.c_str(), 0, rgb, stride, nullptr) != 0;
  });
}

bool WritePngRgb565(std::FILE* file, const std::uint16_t* pixels, int width, int height, std::string& error) {
  return WriteRgb565(pixels, width, height, error, [&](png_image* image, const std::uint8_t* rgb, int stride) {
    // The file stays open; closing it is left to the caller.
    return png_image_write_to_stdio(image, file, 0, rgb, stride, nullptr) != 0;
  });
}

}  // namespace host
