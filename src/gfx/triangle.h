// One screen-space triangle, filled in one of the fill modes.
#pragma once
#include <cstdint>

#include "gfx/fill_mode.h"
#include "gfx/image.h"

void DrawTriangle(std::uint16_t* dst, const TextureSet& tex, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                  std::int32_t y2, std::int32_t x3, std::int32_t y3, std::int32_t tu1, std::int32_t tv1,
                  std::int32_t tu2, std::int32_t tv2, std::int32_t tu3, std::int32_t tv3, std::int32_t c1,
                  std::int32_t c2, std::int32_t c3, FillMode mode);
