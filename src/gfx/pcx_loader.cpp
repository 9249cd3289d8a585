/*
 * Turns an 8-bit PCX file into palette indices and, for textures, into RGB565 texels with their
 * shade and ramp tables. LoadPcx8 unpacks the runs and leaves the file's palette in the shared
 * PcxPalette, which PaletteToRgb565 then reads. Conversion therefore has to come before the next
 * load replaces that palette.
 */
#include "gfx/pcx_loader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/memory_stream.h"
#include "gfx/colour_tables.h"

std::uint8_t PcxPalette[768] = {};

namespace {

constexpr std::int32_t PcxHeaderSize = 128;
constexpr std::int32_t PcxPaletteSize = 768;

}  // namespace

// A byte below 0xC0 is one literal index; otherwise its low six bits count repeats of the next
// byte, so C5 07 writes five 7s. A run too long for the destination is clipped, and a count of 0
// consumes both bytes and writes nothing.
std::uint32_t DecodePcxRuns(const std::uint8_t* encoded, std::uint32_t count, std::uint8_t* destination,
                            std::uint32_t destinationSize) {
  std::uint32_t out = 0;
  std::uint32_t i = 0;
  while (i < count && out < destinationSize) {
    std::uint8_t b = encoded[i++];
    if (b < 0xC0) {
      destination[out++] = b;
      continue;
    }
    if (i == count) break;  // a run head with nothing after it
    std::uint32_t run = std::min<std::uint32_t>(b & 0x3F, destinationSize - out);
    std::memset(destination + out, encoded[i++], run);
    out += run;
  }
  return out;
}

std::uint32_t LoadPcx8(std::uint8_t* destination, std::uint32_t destinationSize, const char* name) {
  MemoryStream stream;
  OpenMemoryStream(stream, name);
  std::uint8_t header[PcxHeaderSize];
  StreamRead(stream, header, PcxHeaderSize);
  // The encoded indices and the palette marker; nothing at all for a file too
  // short to hold a header and a palette.
  std::int32_t n = std::max(stream.size - PcxHeaderSize - PcxPaletteSize, 0);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(n));
  StreamRead(stream, block.data(), n);
  StreamRead(stream, PcxPalette, PcxPaletteSize);
  CloseMemoryStream(stream);
  std::uint32_t written = 0;
  // The last byte of the block is the palette marker, not picture data, hence n - 1.
  if (n > 0) written = DecodePcxRuns(block.data(), static_cast<std::uint32_t>(n - 1), destination, destinationSize);
  for (std::uint8_t& c : PcxPalette) c >>= 2;
  return written;
}

void PaletteToRgb565(const std::uint8_t* source, std::uint16_t* destination, std::uint32_t count) {
  std::uint16_t table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = MakePixel(PcxPalette[i * 3] >> 1, PcxPalette[i * 3 + 1], PcxPalette[i * 3 + 2] >> 1);
  for (std::uint32_t k = 0; k < count / 2; ++k) destination[k] = table[source[k]];
}

void LoadPcxTexture(TextureSet& texture, const char* name, std::int32_t N) {
  std::uint32_t area = static_cast<std::uint32_t>(N) * static_cast<std::uint32_t>(N);
  // Zeroed, so pixels a short file never reaches take palette entry 0.
  texture.indices = new std::uint8_t[area]();
  texture.texels = new std::uint16_t[area]();
  LoadPcx8(texture.indices, area, name);
  PaletteToRgb565(texture.indices, texture.texels, area * 2);
  texture.shade = new std::uint16_t[65536];
  texture.ramp = new std::uint16_t[256];
  BuildShadeTable(texture.shade);
  BuildLightRamp(texture.ramp);
}

void FreeTexture(TextureSet& texture) {
  delete[] texture.indices;
  delete[] texture.texels;
  delete[] texture.shade;
  delete[] texture.ramp;
  // Nulls the pointers, so freeing the set again does nothing.
  texture = TextureSet{};
}
