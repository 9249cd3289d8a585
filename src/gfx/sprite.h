// Pictures put into the frame centred on a point: copied, added or scaled.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// mode 2: copy, black is transparent; 5: saturating add, black is transparent;
// 7: copy scaled by a% x b%, black is transparent. a and b are 0 for modes 2 and 5.
void DrawSprite(std::uint16_t* dst, std::int32_t x, std::int32_t y, std::int32_t a, std::int32_t b,
                const Image16& image, std::int32_t mode);

// The ScreenWidth x ScreenHeight frame cleared to black and the picture drawn
// into it as DrawSprite's mode 7 draws it, in one pass over the frame.
void DrawScaledOnBlack(std::uint16_t* dst, std::int32_t x, std::int32_t y, std::int32_t a, std::int32_t b,
                       const Image16& image);

// One row of the keyed copy: d[i] := s[i] wherever s[i] is not 0. The wide form
// takes 8 pixels a step on 128-bit lanes, 16 on 256-bit ones; the plain one is
// the rule as defined.
void CopyKeyedRow(std::uint16_t* d, const std::uint16_t* s, std::int32_t n);
void CopyKeyedRowPlain(std::uint16_t* d, const std::uint16_t* s, std::int32_t n);
// One row of the additive sprite: d[i] := SaturatingAdd(s[i], d[i]) wherever
// s[i] is not 0; the wide form (with Cpu.lanes512) against the plain rule.
void AddKeyedRow(std::uint16_t* d, const std::uint16_t* s, std::int32_t n);
void AddKeyedRowPlain(std::uint16_t* d, const std::uint16_t* s, std::int32_t n);
