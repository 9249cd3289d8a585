// The triangle's rows, shared by its row-by-row set-up (triangle.cpp) and its x86
// kernel (triangle_x86.cpp); not for use outside them.
#pragma once
#include <cstdint>

#include "gfx/span.h"
#include "platform/lanes.h"

constexpr int EdgeRows = 1024;

// Per-row scratch: side A is filled by the two short edges, side B by the long one.
struct EdgeSide {
  std::int32_t x[EdgeRows];
  std::int32_t u[EdgeRows];
  std::int32_t v[EdgeRows];
  std::int32_t c[EdgeRows];
};

// Which values a fill carries along the edges besides x.
enum class Carried { None, Texture, TextureAndLight };

// Sixteen rows' spans, worked out at once: where each starts and how many
// pixels it has after clipping (0: nothing to draw), and its SpanStart.
constexpr std::int32_t RowsPerSetUp = 16;
struct RowSpans {
  alignas(64) std::int32_t start[RowsPerSetUp];
  alignas(64) std::int32_t count[RowsPerSetUp];
  // Whole, so that the fill reads each straight from its stores.
  alignas(64) SpanStart span[RowsPerSetUp];
};

#if defined(VYR_X86)
// Rows first to first + rows - 1 (rows 1 to 16) of the edge tables a and b,
// as the row-by-row loop of triangle.cpp sets each of them up, in 512-bit
// registers.
template <Carried What>
VYR_LANES512_TARGET void SetUpRows512(RowSpans& out, const EdgeSide& a, const EdgeSide& b, std::int32_t first,
                                      std::int32_t rows);
#endif
