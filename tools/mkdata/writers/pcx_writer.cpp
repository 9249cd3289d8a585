#include "writers/pcx_writer.h"

#include "writers/byte_writer.h"

namespace {

constexpr int MaxRun = 63;

void WriteHeader(ByteWriter& w, int width, int height) {
  w.U8(0x0A);  // manufacturer
  w.U8(5);     // version 3.0 and later: a 256-colour palette may follow the image
  w.U8(1);     // run-length encoding
  w.U8(8);     // bits per pixel per plane
  w.U16(0);
  w.U16(0);
  w.U16(static_cast<std::uint16_t>(width - 1));
  w.U16(static_cast<std::uint16_t>(height - 1));
  w.U16(72);
  w.U16(72);
  w.Zeros(48);  // 16-colour palette, unused
  w.U8(0);
  w.U8(1);  // one plane
  w.U16(static_cast<std::uint16_t>(width));
  w.U16(1);  // colour palette
  w.Zeros(128 - w.Size());
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const std::uint8_t* indices, int width, int height, const std::uint8_t* palette) {
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return {};  // the header holds 16 bits
  ByteWriter w;
  WriteHeader(w, width, height);
  // Runs stay inside a line, as PCX readers expect.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = indices + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width;) {
      std::uint8_t value = line[x];
      int run = 1;
      while (x + run < width && run < MaxRun && line[x + run] == value) ++run;
      // A single byte below C0h stands for itself; anything else needs a run head.
      if (run > 1 || value >= 0xC0) w.U8(static_cast<std::uint8_t>(0xC0 | run));
      w.U8(value);
      x += run;
    }
  }
  w.U8(0x0C);
  w.Bytes(palette, 768);
  return w.bytes;
}
