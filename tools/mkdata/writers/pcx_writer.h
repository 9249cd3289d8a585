// 256-colour PCX files: run-length index bytes, then the palette marker and palette.
#pragma once
#include <cstdint>
#include <vector>

// width x height indices, row-major; palette: 256 x (red, green, blue), 8 bits
// each. Each line holds exactly width bytes (no padding to an even count), so the
// file decodes back to back into a plain width x height block. Empty when a
// side is below 1 or above 65535, which the header cannot hold.
std::vector<std::uint8_t> EncodePcx(const std::uint8_t* indices, int width, int height, const std::uint8_t* palette);
