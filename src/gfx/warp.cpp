/*
 * Draws one 16-pixel-wide block of the frame by sampling a 640-pixel-wide picture, with the kernel
 * picked by CPU features. WarpBlock passes through WarpPictureBlock to WarpChoice, which calls one
 * of three adapters sharing a single signature. On the plain path WalkBlock turns the four corners
 * into a start point and 8.8 steps per row, and CarryRow writes that row's pixels.
 */
#include "gfx/warp.h"

#include <cstring>

#include "display/display.h"
#include "gfx/warp_rows.h"
#include "platform/cpu_choice.h"

// Whole steps plus 8-bit fractions: a carry, not a multiplication, moves on.
void CarryRow(std::uint16_t* out, const std::uint16_t* src, std::int32_t uL, std::int32_t vL, std::int32_t du,
              std::int32_t dv) {
  // The shift rounds down and the mask keeps a fraction of 0 to 255, so carries only ever add,
  // even for negative steps. With du = -128 the whole step is -1 and the fraction 128, giving
  // columns 0, -1, -1, -2.
  const std::int32_t step = (du >> 8) + (dv >> 8) * WarpSourcePitch;
  const std::uint32_t uFraction = static_cast<std::uint32_t>(du) & 255;
  const std::uint32_t vFraction = static_cast<std::uint32_t>(dv) & 255;
  std::uint32_t uAccumulator = 0, vAccumulator = 0;
  std::int32_t position = vL * WarpSourcePitch + uL;
  auto next = [&] {
    // Read before moving on, so pixel 0 is the start point itself; the position reached after the
    // sixteenth pixel is never read.
    std::uint32_t p = src[position];
    uAccumulator += uFraction;
    vAccumulator += vFraction;
    // Each sum is at most 255 + 255 = 510, so a carry is 0 or 1; one in v moves a whole source
    // row.
    position += step + static_cast<std::int32_t>(uAccumulator >> 8) +
                static_cast<std::int32_t>(vAccumulator >> 8) * WarpSourcePitch;
    // Drops the carry just spent, which would otherwise count again at the next pixel.
    uAccumulator &= 255;
    vAccumulator &= 255;
    return p;
  };
  for (std::int32_t i = 0; i < WarpBlockSize; i += 2) {
    // A statement of its own, since the operands of | have no fixed order and each call moves the
    // position.
    std::uint32_t low = next();
    std::uint32_t pair = low | next() << 16;
    // The low half lands first in memory on a little-endian machine; memcpy asks no 4-byte
    // alignment of out.
    std::memcpy(out + i, &pair, 4);
  }
}

void WarpBlockPlain(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x, std::int32_t y,
                    std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
                    std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  WalkBlock(dst, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD,
            [src](std::uint16_t* out, const WarpRow& w) { CarryRow(out, src, w.uL, w.vL, w.du, w.dv); });
}

namespace {

// The unnamed parameter is the picture's row count, taken only to match WarpChoice's signature.
void PlainBlock(std::uint16_t* dst, const std::uint16_t* src, std::int32_t, std::int32_t rows, std::int32_t x,
                std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
                std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  WarpBlockPlain(dst, src, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
}

#if defined(VYR_X86)
void Block128(std::uint16_t* dst, const std::uint16_t* src, std::int32_t, std::int32_t rows, std::int32_t x,
              std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
              std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  WarpBlock128(dst, src, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
}

// Through windows of the picture where every corner lies in it, else as Block128.
void Block512(std::uint16_t* dst, const std::uint16_t* src, std::int32_t sourceRows, std::int32_t rows, std::int32_t x,
              std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
              std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  auto inside = [sourceRows](std::int32_t u, std::int32_t v) {
    // As unsigned, a negative coordinate becomes huge and fails the same single comparison: -1
    // turns into 4294967295.
    return static_cast<std::uint32_t>(u) < static_cast<std::uint32_t>(WarpSourcePitch) &&
           static_cast<std::uint32_t>(v) < static_cast<std::uint32_t>(sourceRows);
  };
  // The tallest window has 8 rows; in a shorter picture its top, at most sourceRows - 8, would be
  // negative.
  if (sourceRows >= 8 && inside(uA, vA) && inside(uB, vB) && inside(uC, vC) && inside(uD, vD))
    WarpBlock512(dst, src, sourceRows, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
  else
    WarpBlock128(dst, src, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
}
#endif

CpuChoice<void(std::uint16_t*, const std::uint16_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
               std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
               std::int32_t)>
    WarpChoice([]([[maybe_unused]] const CpuFeatures& f) {
#if defined(VYR_X86)
      // Widest first, as the first match returns.
      if (f.lanes512) return Block512;
      if (f.lanes128) return Block128;
#endif
      return PlainBlock;
    });

}  // namespace

void WarpPictureBlock(std::uint16_t* dst, const std::uint16_t* src, std::int32_t sourceRows, std::int32_t rows,
                      std::int32_t x, std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB,
                      std::int32_t vB, std::int32_t uC, std::int32_t vC, std::int32_t uD, std::int32_t vD) {
  WarpChoice(dst, src, sourceRows, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
}

// No picture known: no corner lies in one, and only the samples are read.
void WarpBlock(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x, std::int32_t y,
               std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC, std::int32_t vC,
               std::int32_t uD, std::int32_t vD) {
  WarpPictureBlock(dst, src, 0, rows, x, y, uA, vA, uB, vB, uC, vC, uD, vD);
}
