#include "writers/rle16_writer.h"

#include "writers/byte_writer.h"

namespace {

constexpr int MaxPacket = 128;

int RunLength(const std::uint16_t* p, std::int64_t remaining) {
  int run = 1;
  while (run < remaining && run < MaxPacket && p[run] == p[0]) ++run;
  return run;
}

}  // namespace

std::vector<std::uint8_t> EncodeRle16(const std::uint16_t* pixels, int width, int height) {
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return {};  // the header holds 16 bits
  ByteWriter w;
  w.U8(0);     // no ID field
  w.U8(0);     // no colour map
  w.U8(10);    // run-length true colour
  w.Zeros(5);  // colour map fields (no colour map)
  w.U16(0);
  w.U16(0);
  w.U16(static_cast<std::uint16_t>(width));
  w.U16(static_cast<std::uint16_t>(height));
  w.U8(16);
  w.U8(0x20);  // rows from the top
  const std::int64_t total = std::int64_t{width} * height;
  for (std::int64_t i = 0; i < total;) {
    int run = RunLength(pixels + i, total - i);
    if (run >= 2) {
      w.U8(static_cast<std::uint8_t>(0x80 | (run - 1)));
      w.U16(pixels[i]);
      i += run;
      continue;
    }
    // Raw pixels up to the next pair of equal ones.
    int count = 1;
    while (i + count < total && count < MaxPacket && RunLength(pixels + i + count, total - i - count) < 2) ++count;
    w.U8(static_cast<std::uint8_t>(count - 1));
    for (int k = 0; k < count; ++k) w.U16(pixels[i + k]);
    i += count;
  }
  return w.bytes;
}
