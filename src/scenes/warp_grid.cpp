#include "scenes/warp_grid.h"

#include "display/display.h"
#include "gfx/warp.h"

WarpPoint WarpGrid[WarpGridColumns][WarpGridRows];

// A row of blocks at a time: the frame's rows are written whole while their
// source rows are still in the cache.
void DrawWarpGrid(const std::uint16_t* source) {
  for (int j = 0; j < WarpGridRows - 1; ++j) {
    for (int i = 0; i < WarpGridColumns - 1; ++i) {
      const WarpPoint& a = WarpGrid[i][j];
      const WarpPoint& b = WarpGrid[i + 1][j];
      const WarpPoint& c = WarpGrid[i][j + 1];
      const WarpPoint& d = WarpGrid[i + 1][j + 1];
      std::int32_t rows = j == WarpGridRows - 2 ? 8 : 16;
      WarpPictureBlock(FramePtr, source, WarpPictureRows, rows, 16 * i, 16 * j, a.u, a.v, b.u, b.v, c.u, c.v, d.u, d.v);
    }
  }
}
