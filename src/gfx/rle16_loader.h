// 16-bit run-length pictures (".dvk"): a type 10 TGA layout carrying RGB565 words.
#pragma once
#include <cstdint>

// Decodes the file's pixels into destination, at most pixelCount of them (a
// short file leaves the rest as it was). Returns the number of pixels written.
std::uint32_t LoadRle16(std::uint16_t* destination, std::uint32_t pixelCount, const char* name);

// The packet rule alone: decodes count bytes of packets into at most pixelCount
// pixels; returns the number written.
std::uint32_t DecodeRle16Packets(const std::uint8_t* packets, std::uint32_t count, std::uint16_t* destination,
                                 std::uint32_t pixelCount);
