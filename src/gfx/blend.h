// Cross-fades of whole 16-bit buffers.
#pragma once
#include <cstdint>

// dst := a blended towards b by amount / 256, per channel, over bytes bytes,
// by the one rule ca + floor((cb - ca) x amount / 256): in wide registers when
// Cpu.mmx is set, a pixel at a time otherwise, the same pixels either way.
void BlendFrames(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                 std::uint32_t bytes);

// BlendFrames(dst, a, a frame of FFFFh pixels, amount, bytes), pixel for pixel,
// without reading one.
void BlendTowardsWhite(std::uint16_t* dst, const std::uint16_t* a, std::int32_t amount, std::uint32_t bytes);

// The rule in registers, four pixels per group, bytes / 8 groups (bytes beyond
// the last whole group untouched), in signed 16-bit lanes. For
// 0 < amount < 255. Sixteen pixels a step on 256-bit registers where
// Cpu.lanes256 is set, eight otherwise.
void BlendFramesLanes(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t bytes);
// The rule a pixel at a time, bytes / 2 pixels.
void BlendFramesPlain(std::uint16_t* dst, const std::uint16_t* a, const std::uint16_t* b, std::int32_t amount,
                      std::uint32_t bytes);
