// Pictures out of the host and the tools: RGB565 pixels written as 8-bit RGB
// PNG files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/replace_file.h"

namespace host {

// What a link may lead to for a picture to be written through it.
extern const FileKind PngPicture;

// width x height RGB565 pixels, row-major; each channel is widened to 8 bits
// by repeating its top bits, so black stays 0 and full intensity becomes 255.
// A path is written as ReplaceFile writes (a link only to a PNG picture); on
// failure error says why ("cannot write: No space left on device"), and the
// file there is as it was. A file already opened is left for the caller to
// close (and remove).
bool WritePngRgb565(const std::string& path, const std::uint16_t* pixels, int width, int height, std::string& error);
bool WritePngRgb565(std::FILE* file, const std::uint16_t* pixels, int width, int height, std::string& error);

}  // namespace host
