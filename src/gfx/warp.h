// One 16-pixel-wide block of the frame, sampled from a quadrilateral of a
// 640-pixel-wide picture.
#pragma once
#include <cstdint>

constexpr std::int32_t WarpSourcePitch = 640;
constexpr std::int32_t WarpBlockSize = 16;

// Writes a 16 x rows block at (x, y) of dst; A, B, C, D are the source points of
// the block's top-left, top-right, bottom-left and bottom-right corners. The
// edge steps are a sixteenth of each edge whatever rows is. Reads only the
// source pixels it samples.
void WarpBlock(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x, std::int32_t y,
               std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC, std::int32_t vC,
               std::int32_t uD, std::int32_t vD);

// The same pixels, from a picture of 640 x sourceRows: a block whose corners
// all lie in it may read any of its pixels (a few rows around the samples at
// once, the quicker way); any other block reads only the pixels it samples.
void WarpPictureBlock(std::uint16_t* dst, const std::uint16_t* src, std::int32_t sourceRows, std::int32_t rows,
                      std::int32_t x, std::int32_t y, std::int32_t uA, std::int32_t vA, std::int32_t uB,
                      std::int32_t vB, std::int32_t uC, std::int32_t vC, std::int32_t uD, std::int32_t vD);
// The same, one source step at a time with the 8-bit carries as defined; the
// reference the wide row offsets are held against.
void WarpBlockPlain(std::uint16_t* dst, const std::uint16_t* src, std::int32_t rows, std::int32_t x, std::int32_t y,
                    std::int32_t uA, std::int32_t vA, std::int32_t uB, std::int32_t vB, std::int32_t uC,
                    std::int32_t vC, std::int32_t uD, std::int32_t vD);
