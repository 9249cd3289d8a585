// The RGB565 pixel's averaging rules and the colour tables built from them.
#pragma once
#include <cstdint>

// Each channel of i doubled and clamped: the second half of a saturating add.
extern std::uint16_t* AddTable;  // 65 536 entries
// Black -> full blue at 127/128 -> white at 255.
extern std::uint16_t* RampTable;  // 256 entries

// Start-up step: allocates and fills AddTable and RampTable.
void InitColourTables();

// Level L x 256 + index, from the palette of the last PCX decoded.
void BuildShadeTable(std::uint16_t* table);  // 65 536 words
// A grey ramp indexed by light level.
void BuildLightRamp(std::uint16_t* table);  // 256 words

constexpr std::uint16_t MakePixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
}

// floor(a / 2) + floor(b / 2) per channel; the mask clears each channel's low
// bit so the shift cannot move it into the channel below.
constexpr std::uint16_t AveragePixel(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint16_t>(((a & 0xF7DE) + (b & 0xF7DE)) >> 1);
}

// The same for two pixels packed in a word (lower address in the low half); the
// mask drops the bit each shift moves in from the neighbouring channel or pixel.
constexpr std::uint32_t AveragePixelPair(std::uint32_t a, std::uint32_t b) {
  return ((a >> 1) & 0x7BEF7BEF) + ((b >> 1) & 0x7BEF7BEF);
}

// min(2 x (floor(a / 2) + floor(b / 2)), channel maximum) per channel.
inline std::uint16_t SaturatingAdd(std::uint32_t a, std::uint32_t b) { return AddTable[AveragePixel(a, b)]; }
