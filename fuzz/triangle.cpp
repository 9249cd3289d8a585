// DrawTriangle on arbitrary coordinates, texture points, light levels and
// modes: however far outside the screen a projected face lies, the fill must
// stay inside the screen and the texture.
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "gfx/colour_tables.h"
#include "gfx/triangle.h"

namespace {

constexpr int Width = 64, Height = 48;

struct Screen {
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(Width * Height);
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(65536);
  std::vector<std::uint16_t> texels = std::vector<std::uint16_t>(65536);
  std::vector<std::uint16_t> shade = std::vector<std::uint16_t>(65536);
  std::vector<std::uint16_t> ramp = std::vector<std::uint16_t>(256);
  TextureSet texture{indices.data(), texels.data(), shade.data(), ramp.data()};
  Screen() { InitColourTables(); }
};

std::int32_t Take(const std::uint8_t*& p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  p += 4;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Screen screen;
  if (size < 6 * 4 + 10) return 0;
  ScreenWidth = Width;
  ScreenHeight = Height;
  FramePtr = screen.pixels.data();
  const std::uint8_t* p = data;
  std::int32_t xy[6];
  for (std::int32_t& v : xy) v = Take(p);
  // Texture points and light levels within the ranges the scenes pass.
  std::int32_t t[9];
  for (std::int32_t& v : t) v = *p++;
  static constexpr FillMode Modes[] = {FillMode::Texture, FillMode::ShadedTexture, FillMode::LitTexture,
                                       FillMode::Additive, FillMode::Billboard};
  const FillMode mode = Modes[*p % 5];
  DrawTriangle(FramePtr, screen.texture, xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], t[0], t[1], t[2], t[3], t[4], t[5],
               t[6], t[7], t[8], mode);
  return 0;
}
