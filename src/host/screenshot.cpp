#include "host/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {

std::string SaveScreenshot(const std::uint16_t* pixels, int width, int height) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
  for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
    std::uint32_t p = pixels[i], r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    rgb[i * 3] = static_cast<std::uint8_t>(r << 3 | r >> 2);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
  }
  // O_EXCL takes a name only if nobody has it, also against a second vyr.
  for (int number = 1; number <= 9999; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "vyr-%04d.png", number);
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return "";
    }
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
      close(fd);
      unlink(name);
      return "";
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_stdio(&image, file, 0, rgb.data(), width * 3, nullptr) != 0;
    png_image_free(&image);
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
      unlink(name);
      return "";
    }
    return name;
  }
  return "";
}

}  // namespace host
