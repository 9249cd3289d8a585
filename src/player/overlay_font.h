// Inside the player: a small bitmap font for the player's overlay, drawn
// straight into a 16-bit picture. Capitals, digits and . : / - % only; any
// other byte is a blank.
#pragma once
#include <cstdint>
#include <string_view>

namespace player {

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
// A character's cell: the glyph and one blank column and two blank lines.
constexpr int CellWidth = GlyphWidth + 1;
constexpr int CellHeight = GlyphHeight + 2;

// The glyph's rows, top first, bit 4 the leftmost pixel; all zero for a blank.
const std::uint8_t* GlyphRows(char c);

// Writes colour into the pixels of text's glyphs, its first cell's top left
// at (x, y) of a picture `pitch` pixels wide; nothing is clipped.
void DrawText(std::uint16_t* picture, int pitch, int x, int y, std::string_view text, std::uint16_t colour);

}  // namespace player
