// Pictures out of vyrtool: width x height pixels written as an 8-bit RGB PNG.
#pragma once
#include <cstdint>
#include <string>

// RGB565 pixels, row-major; each channel is widened to 8 bits by repeating its
// top bits, so black stays 0 and full intensity becomes 255.
bool WritePngRgb565(const std::string& path, const std::uint16_t* pixels, int width, int height,
                    std::string& error);
// 8-bit red, green, blue triples, row-major.
bool WritePngRgb888(const std::string& path, const std::uint8_t* rgb, int width, int height, std::string& error);
