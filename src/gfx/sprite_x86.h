// The sprites' kernels for 512-bit registers (sprite_x86.cpp), taken where
// Cpu.lanes512 is set, and what they share with sprite.cpp.
#pragma once
#include <cstdint>

#include "platform/cpu_features.h"

// Where a picture scaled by sx% x sy% and centred on (x, y) lands, clipped to
// the screen, and where in the picture its first visible pixel samples (8.8).
struct ScaledPlacement {
  std::int32_t left, right, top, bottom;
  std::int32_t du, dv, uStart, vStart;
};

#if defined(VYR_X86)
// AddKeyedRow's rule, thirty-two pixels a step, the last step masked to the
// row.
void AddKeyedRow512(std::uint16_t* d, const std::uint16_t* s, std::int32_t n);

// Every row of a scaled picture takes the same columns, (uStart + i du) >> 8.
// Where du <= 512, 32 neighbouring pixels take theirs from 64 pixels of the
// source row (16 of them where du <= 1024), so each run of them comes out of
// two loads and one permute, the lane indexes worked out once for all rows. A
// window is moved back inside the row where it would stick out past its end.
constexpr std::int32_t ScaledRunLimit = 40;

struct ScaledRuns {
  std::int32_t count = 0, length = 0;
  std::int32_t left[ScaledRunLimit];
  alignas(64) std::uint16_t index[ScaledRunLimit][32];
};

// False where the steps are too long, the rows too wide or the picture too
// narrow for the windows, or the rows are plain copies (du = 256).
bool PlanScaledRuns(const ScaledPlacement& p, std::int32_t width, ScaledRuns& runs);
// One row of n pixels from a source row, run by run.
void ScaledRow512(std::uint16_t* out, const std::uint16_t* src, const ScaledRuns& runs, std::int32_t n);
#endif
