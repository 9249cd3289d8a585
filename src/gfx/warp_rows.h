// The warp's rows, shared by its plain walk (warp.cpp) and its x86 kernels
// (warp_x86.cpp); not for use outside them.
#pragma once
#include <cstdint>

#include "display/display.h"
#include "gfx/warp.h"
#include "platform/cpu_features.h"

// The row's source points and steps, 8.8: pixel i of the row samples the source
// at (uL + i x du / 256, vL + i x dv / 256), each rounded down.
struct WarpRow {
  std::int32_t uL, vL, du, dv;
};

// The block's rows, each handed to row() with its source points and steps.
template <class Row>
inline void WalkBlock(std::uint16_t* dst, std::int32_t rows, std::int32_t x, std::int32_t y, std::int32_t uA,
                      std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC, std::int32_t vC,
                      std::int32_t uD, std::int32_t vD, Row&& row) {
  std::int32_t Lu = uA << 8, Lv = vA << 8, Ru = uB << 8, Rv = vB << 8;
  const std::int32_t dLu = ((uC - uA) << 8) / WarpBlockSize, dLv = ((vC - vA) << 8) / WarpBlockSize;
  const std::int32_t dRu = ((uD - uB) << 8) / WarpBlockSize, dRv = ((vD - vB) << 8) / WarpBlockSize;
  for (std::int32_t r = 0; r < rows; ++r) {
    std::int32_t uL = Lu >> 8, vL = Lv >> 8, uR = Ru >> 8, vR = Rv >> 8;
    Lu += dLu, Lv += dLv, Ru += dRu, Rv += dRv;
    std::int32_t du = ((uR - uL) << 8) / WarpBlockSize, dv = ((vR - vL) << 8) / WarpBlockSize;
    row(dst + (y + r) * ScreenWidth + x, WarpRow{uL, vL, du, dv});
  }
}

// One row of 16 pixels by the carry walk, the rule as defined, from a WarpRow's
// four values: as values they come in registers, where behind a reference
// across files each row would first wait on reading them back from memory.
void CarryRow(std::uint16_t* out, const std::uint16_t* src, std::int32_t uL, std::int32_t vL, std::int32_t du,
              std::int32_t dv);

#if defined(VYR_X86)
// A whole block, each row's sixteen offsets worked out in 128-bit lanes.
void WarpBlock128(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x, std::int32_t y,
                  std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC, std::int32_t vC,
                  std::int32_t uD, std::int32_t vD);
// A whole block in 512-bit registers, through windows of the picture; its
// corners lie in the picture of sourceRows rows (at least 8).
void WarpBlock512(std::uint16_t* dst, const std::uint16_t* src, std::int32_t sourceRows, std::int32_t rows,
                  std::int32_t x, std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB,
                  std::int32_t uC, std::int32_t vC, std::int32_t uD, std::int32_t vD);
#endif
