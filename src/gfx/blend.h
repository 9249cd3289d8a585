// Cross-fades of whole 16-bit buffers.
#pragma once
#include <cstdint>

// dst := a blended towards b by amount / 256, per channel, over bytes bytes.
// Takes the lane rule when Cpu.mmx is set, the plain rule otherwise.
void BlendFrames(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                 std::uint32_t bytes);

// BlendFrames(dst, a, a frame of FFFFh pixels, amount, bytes), pixel for pixel,
// without reading one.
void BlendTowardsWhite(std::uint16_t* dst, const std::uint16_t* a, std::int32_t amount, std::uint32_t bytes);

// The lane rule, four pixels per group, bytes / 8 groups (bytes beyond the last
// whole group untouched): ca + (((cb - ca + 64) x amount) >> 8) - (amount >> 2),
// in unsigned 16-bit lanes. For 0 < amount < 255. Sixteen pixels a step on
// 256-bit registers where Cpu.lanes256 is set, eight on 128-bit ones.
void BlendFramesLanes(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t bytes);
// The plain rule, bytes / 2 pixels: ca + floor((cb - ca) x amount / 256).
void BlendFramesPlain(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t bytes);
