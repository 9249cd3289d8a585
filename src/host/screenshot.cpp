/*
 * Saves 16-bit pixels as the first free vyr-NNNN.png in the current folder and returns that name,
 * or an empty string on failure, after which no half-written file is left.
 */
#include "host/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/png_file.h"

namespace host {

std::string SaveScreenshot(const std::uint16_t* pixels, int width, int height) {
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
    std::string error;
    bool ok = WritePngRgb565(file, pixels, width, height, error);
    // fclose stands first so that it runs even after a failed write; it flushes the last bytes, so
    // its own failure also counts.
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
