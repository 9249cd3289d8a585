// The 3D scenes' textures: 256 x 256 PCX files, each with its own palette.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "writers/zip_writer.h"

struct ShowTexture {
  std::string name;  // the archive member, as the show opens it
  std::vector<std::uint8_t> pcx;
};

constexpr int TextureSide = 256;

// The eleven textures in the order the show loads them.
std::vector<ShowTexture> MakeShowTextures();
void AddShowTextures(ZipArchive& archive);
