#include "textures/show_textures.h"

#include <cmath>

#include "writers/pcx_writer.h"

namespace {

// Stand-in until the art toolkit arrives: a tinted sine pattern.
ShowTexture Placeholder(const char* name, int r, int g, int b) {
  std::vector<std::uint8_t> indices(TextureSide * TextureSide);
  std::uint8_t palette[768];
  for (int i = 0; i < 256; ++i) {
    palette[i * 3] = static_cast<std::uint8_t>(r * i / 255);
    palette[i * 3 + 1] = static_cast<std::uint8_t>(g * i / 255);
    palette[i * 3 + 2] = static_cast<std::uint8_t>(b * i / 255);
  }
  for (int y = 0; y < TextureSide; ++y)
    for (int x = 0; x < TextureSide; ++x)
      indices[y * TextureSide + x] =
          static_cast<std::uint8_t>(128 + 60 * std::sin(x * 0.1) + 60 * std::sin(y * 0.13 + x * 0.02));
  return {name, EncodePcx(indices.data(), TextureSide, TextureSide, palette)};
}

}  // namespace

std::vector<ShowTexture> MakeShowTextures() {
  return {Placeholder("shrooms\\pilz_b.pcx", 160, 120, 200), Placeholder("shrooms\\pilz_p.pcx", 230, 90, 200),
          Placeholder("shrooms\\flare.pcx", 255, 200, 120),  Placeholder("land\\land7.pcx", 90, 130, 110),
          Placeholder("land\\water1.pcx", 40, 90, 140),      Placeholder("land\\pilz5.pcx", 220, 120, 90),
          Placeholder("land\\phong.pcx", 200, 200, 255),     Placeholder("greetz\\t1.pcx", 250, 150, 60),
          Placeholder("greetz\\t2.pcx", 60, 200, 250),       Placeholder("greetz\\t3.pcx", 250, 80, 200),
          Placeholder("greetz\\t4.pcx", 150, 250, 120)};
}

void AddShowTextures(ZipArchive& archive) {
  for (ShowTexture& t : MakeShowTextures()) archive.Add(t.name, std::move(t.pcx));
}
