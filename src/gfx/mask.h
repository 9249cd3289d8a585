// Masks and 8-bit levels turned into 16-bit pixels.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// dst pixel k := colour where mask[k] <= threshold (above 255, or negative,
// counts as 255), for bytes / 2 pixels. 16 pixels a step on 128-bit lanes, 32
// on 256-bit ones.
void MaskFill(std::uint16_t* dst, const Mask8 mask, std::uint16_t colour, std::int32_t threshold, std::uint32_t bytes);
// The same, one pixel at a time: the rule as defined.
void MaskFillPlain(std::uint16_t* dst, const Mask8 mask, std::uint16_t colour, std::int32_t threshold,
                   std::uint32_t bytes);

// dst[k] := RampTable[average of src[k] .. src[k + n - 1]] for pixels pixels;
// the window slides one byte per pixel and knows nothing of rows.
void RampBoxFilter(std::uint16_t* dst, const std::uint8_t* src, std::int32_t n, std::uint32_t pixels);
// The same one pixel at a time, the sum carried along: the rule the 16-wide
// form (taken with Cpu.lanes512 for windows up to 16) is held against.
void RampBoxFilterPlain(std::uint16_t* dst, const std::uint8_t* src, std::int32_t n, std::uint32_t pixels);
