// Tab's overlay: its glyphs and its box, drawn exactly into a picture.
#include "player/overlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "player/overlay_font.h"

namespace {

// The picture as rows of '#' (the text's white), '-' (darkened white) and
// '.' (untouched), over the area given.
std::vector<std::string> Rows(const std::vector<std::uint16_t>& picture, int pitch, int x0, int y0, int w, int h) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string row;
    for (int x = x0; x < x0 + w; ++x) {
      const std::uint16_t p = picture[std::size_t(y * pitch + x)];
      row += p == 0xFFFF ? '#' : p == 0x7BEF ? '-' : p == 0x1234 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Overlay, DrawsGlyphsCellByCellAndBlanksWhatItLacks) {
  constexpr int Pitch = 20;
  std::vector<std::uint16_t> picture(Pitch * 8, 0x1234);
  player::DrawText(picture.data(), Pitch, 1, 0, "1a7", 0xFFFF);  // no lower case: a blank cell
  const std::vector<std::string> expected = {
      "...#.........#####..", "..##.............#..", "...#............#...", "...#...........#....",
      "...#..........#.....", "...#..........#.....", "..###.........#.....", "....................",
  };
  EXPECT_EQ(Rows(picture, Pitch, 0, 0, Pitch, 8), expected);
}

TEST(Overlay, EveryGlyphTheDriverAndHostWriteIsDrawn) {
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:/-%")) {
    const std::uint8_t* rows = player::GlyphRows(c);
    int lit = 0;
    for (int r = 0; r < player::GlyphHeight; ++r) lit += rows[r] != 0;
    EXPECT_GT(lit, 0) << c;
  }
  for (char c : std::string(" a?_\n")) {
    const std::uint8_t* rows = player::GlyphRows(c);
    for (int r = 0; r < player::GlyphHeight; ++r) EXPECT_EQ(rows[r], 0) << int(c);
  }
}

// Two lines on a box darkened to half, 8 pixels in from the corner of the
// lines shown (top), 4 pixels of box around the text.
TEST(Overlay, TextSitsOnAHalfDarkBoxInTheShownCorner) {
  constexpr int Pitch = 40, Height = 50, Top = 10;
  std::vector<std::uint16_t> picture(Pitch * Height, 0xFFFF);
  for (int y = 0; y < Height; ++y) picture[std::size_t(y * Pitch + Pitch - 1)] = 0x1234;  // a column left alone
  player::DrawOverlay(picture.data(), Pitch, Top, "1\n11");
  // The box: two cells wide plus margins (2 * 6 + 8 = 20), two lines high
  // (2 * 9 + 8 - 2 = 24), at (8, 18).
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Pitch - 1; ++x) {
      const bool inBox = x >= 8 && x < 28 && y >= 18 && y < 42;
      const std::uint16_t p = picture[std::size_t(y * Pitch + x)];
      if (inBox) {
        EXPECT_TRUE(p == 0x7BEF || p == 0xFFFF) << x << "," << y;
      } else {
        EXPECT_EQ(p, 0xFFFF) << x << "," << y;
      }
    }
  // The first line's "1" at (12, 22), the second line's two at (12, 31) and (18, 31).
  EXPECT_EQ(Rows(picture, Pitch, 12, 22, 5, 1)[0], "--#--");
  EXPECT_EQ(Rows(picture, Pitch, 12, 31, 11, 1)[0], "--#-----#--");
  EXPECT_EQ(Rows(picture, Pitch, 12, 28, 5, 1)[0], "-###-");  // the foot of line one's "1"
  EXPECT_EQ(picture[std::size_t(20 * Pitch + Pitch - 1)], 0x1234);
}

// Off, there is nothing to draw; on, the driver's lines come first and the
// window's rate of pictures last.
TEST(Overlay, TextNamesTheDriversLinesAndThePicturesShownInTheLastSecond) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  ASSERT_FALSE(player::OverlayShown());
  EXPECT_EQ(player::OverlayTextNow(t0), "");
  player::ToggleOverlay();
  player::SetOverlayText("SCENE 3  TICK 40");
  for (int k = 0; k < 30; ++k) player::NotePictureShown(t0 + std::chrono::milliseconds(20 * k));
  EXPECT_EQ(player::OverlayTextNow(t0 + std::chrono::milliseconds(600)), "SCENE 3  TICK 40\nSHOWN 30 FPS");
  // A second on, the first ten (0 to 180 ms) are older than a second.
  EXPECT_EQ(player::OverlayTextNow(t0 + std::chrono::milliseconds(1190)), "SCENE 3  TICK 40\nSHOWN 20 FPS");
  player::ToggleOverlay();
  EXPECT_EQ(player::OverlayTextNow(t0 + std::chrono::milliseconds(1200)), "");
  player::SetOverlayText("");
}

}  // namespace
