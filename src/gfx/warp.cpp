#include "gfx/warp.h"

#include <cstring>

#include "display/display.h"

void WarpBlock(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x, std::int32_t y,
               std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
               std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  std::int32_t Lu = uA << 8, Lv = vA << 8, Ru = uB << 8, Rv = vB << 8;
  const std::int32_t dLu = ((uC - uA) << 8) / WarpBlockSize, dLv = ((vC - vA) << 8) / WarpBlockSize;
  const std::int32_t dRu = ((uD - uB) << 8) / WarpBlockSize, dRv = ((vD - vB) << 8) / WarpBlockSize;
  for (std::int32_t r = 0; r < rows; ++r) {
    std::int32_t uL = Lu >> 8, vL = Lv >> 8, uR = Ru >> 8, vR = Rv >> 8;
    Lu += dLu, Lv += dLv, Ru += dRu, Rv += dRv;
    std::int32_t du = ((uR - uL) << 8) / WarpBlockSize, dv = ((vR - vL) << 8) / WarpBlockSize;
    // Whole steps plus 8-bit fractions: a carry, not a multiplication, moves on.
    const std::int32_t step = (du >> 8) + (dv >> 8) * WarpSourcePitch;
    const std::uint32_t uFraction = static_cast<std::uint32_t>(du) & 255;
    const std::uint32_t vFraction = static_cast<std::uint32_t>(dv) & 255;
    std::uint32_t uAccumulator = 0, vAccumulator = 0;
    std::int32_t position = vL * WarpSourcePitch + uL;
    auto next = [&] {
      std::uint32_t p = src[position];
      uAccumulator += uFraction;
      vAccumulator += vFraction;
      position += step + static_cast<std::int32_t>(uAccumulator >> 8) +
                  static_cast<std::int32_t>(vAccumulator >> 8) * WarpSourcePitch;
      uAccumulator &= 255;
      vAccumulator &= 255;
      return p;
    };
    std::uint16_t* out = dst + (y + r) * ScreenWidth + x;
    for (std::int32_t i = 0; i < WarpBlockSize; i += 2) {
      std::uint32_t low = next();
      std::uint32_t pair = low | next() << 16;
      std::memcpy(out + i, &pair, 4);
    }
  }
}
