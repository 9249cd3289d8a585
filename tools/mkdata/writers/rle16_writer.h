// 16-bit run-length pictures (".dvk"): a type 10 TGA layout carrying RGB565 words.
#pragma once
#include <cstdint>
#include <vector>

// width x height RGB565 pixels, top row first; run and raw packets of up to 128
// pixels, which may cross rows. Empty when a side is below 1 or above 65535,
// which the header cannot hold.
std::vector<std::uint8_t> EncodeRle16(const std::uint16_t* pixels, int width, int height);
