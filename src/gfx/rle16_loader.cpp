/*
 * Loads run-length packed 16-bit pictures: LoadRle16 skips the header and its optional ID field,
 * then hands the rest of the file to DecodeRle16Packets.
 */
#include "gfx/rle16_loader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/memory_stream.h"

namespace {

constexpr std::int32_t TgaHeaderSize = 18;

// Low byte first, built from single bytes because packets leave pixels at odd addresses.
std::uint16_t PixelAt(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::uint32_t DecodeRle16Packets(const std::uint8_t* packets, std::uint32_t count, std::uint16_t* destination,
                                 std::uint32_t pixelCount) {
  std::uint32_t out = 0;
  std::uint32_t i = 0;
  while (i < count && out < pixelCount) {
    // The low seven bits hold the pixel count less one. Head 82 repeats one two-byte pixel three
    // times; head 02 is followed by three separate pixels, six bytes.
    std::uint8_t head = packets[i++];
    std::uint32_t c = (head & 0x7Fu) + 1;
    std::uint32_t need = head >= 0x80 ? 2 : 2 * c;
    if (count - i < need) break;  // a packet cut short by the end of the file
    std::uint32_t written = std::min(c, pixelCount - out);
    if (head >= 0x80) {
      std::fill_n(destination + out, written, PixelAt(packets + i));
    } else {
      for (std::uint32_t k = 0; k < written; ++k) destination[out + k] = PixelAt(packets + i + 2 * k);
    }
    out += written;
    i += need;
  }
  return out;
}

std::uint32_t LoadRle16(std::uint16_t* destination, std::uint32_t pixelCount, const char* name) {
  MemoryStream stream;
  OpenMemoryStream(stream, name);
  std::uint8_t header[TgaHeaderSize];
  StreamRead(stream, header, TgaHeaderSize);
  std::int32_t idLength = header[0];
  StreamSeek(stream, TgaHeaderSize + idLength);
  // Clamped to 0, so a file shorter than its header gives an empty block and no pixels.
  std::int32_t n = std::max(stream.size - TgaHeaderSize - idLength, 0);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(n));
  StreamRead(stream, block.data(), n);
  CloseMemoryStream(stream);
  return DecodeRle16Packets(block.data(), static_cast<std::uint32_t>(n), destination, pixelCount);
}
