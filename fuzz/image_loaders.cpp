// The two picture loaders on arbitrary files: the first byte picks the loader and
// the destination's size, the rest is the file. Destinations are exactly the size
// the loader is told, so any write past them is caught.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/memory_stream.h"
#include "gfx/pcx_loader.h"
#include "gfx/rle16_loader.h"

namespace {

const std::string& InputFile() {
  static const std::string name = "/tmp/vyr_fuzz_image_" + std::to_string(::getpid());
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  AllocateStreamBuffer();
  const std::uint8_t choice = data[0];
  FILE* f = std::fopen(InputFile().c_str(), "wb");
  if (!f) return 0;
  if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  const std::uint32_t count = (choice & 0x7Fu) * 37u;
  if (choice & 0x80) {
    std::vector<std::uint16_t> pixels(count);
    LoadRle16(pixels.data(), count, InputFile().c_str());
  } else {
    std::vector<std::uint8_t> indices(count);
    LoadPcx8(indices.data(), count, InputFile().c_str());
    std::vector<std::uint16_t> texels(count);
    PaletteToRgb565(indices.data(), texels.data(), count * 2);
  }
  return 0;
}
