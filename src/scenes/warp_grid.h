// The coarse distortion grid of the credits and the title: a source point in
// the 640 x 360 picture for every 16th pixel of the band, and the blocks
// drawn between them.
#pragma once
#include <cstdint>

constexpr int WarpGridColumns = 41;  // frame x = 16 i, i = 0 to 40
constexpr int WarpGridRows = 24;     // frame y = 16 j, j = 0 to 23
constexpr std::int32_t WarpPictureRows = 360;

struct WarpPoint {
  std::int32_t u;  // 0 to 639
  std::int32_t v;  // 0 to 359
};

extern WarpPoint WarpGrid[WarpGridColumns][WarpGridRows];

// Clamps (u, v) into the picture and stores it as entry [i][j].
inline void SetWarpPoint(int i, int j, std::int32_t u, std::int32_t v) {
  WarpGrid[i][j] = {u < 0 ? 0 : u > 639 ? 639 : u, v < 0 ? 0 : v > WarpPictureRows - 1 ? WarpPictureRows - 1 : v};
}

// Fill the whole grid for the current SceneTicks.
void BuildRippleGrid();  // credits: a drifting sine ripple
void BuildSwirlGrid();   // title: a breathing twist around the centre

// The 40 x 23 blocks that cover the band, each from its grid quadrilateral of
// source (the last row of blocks is 8 rows high).
void DrawWarpGrid(const std::uint16_t* source);
