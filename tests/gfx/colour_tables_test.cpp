// The colour tables: averaging, saturating add, the ramps and the shade table.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/colour_tables.h"
#include "gfx/pcx_loader.h"
#include "gfx_test_support.h"

namespace {

class ColourTables : public testing::Test {
 protected:
  void SetUp() override { InitRasterGlobals(); }
};

struct PixelPairCase {
  std::uint16_t a, b, expected;
};

TEST_F(ColourTables, AveragingKeepsHalfOfEachChannelOnBothRules) {
  const PixelPairCase cases[] = {
      {0xFFFF, 0xFFFF, 0xF7DE},                            // 15 + 15 = 30, 31 + 31 = 62
      {0x0000, 0xFFFF, 0x7BEF}, {0x0821, 0x0821, 0x0000},  // every channel 1: both halves round down to 0
      {0xF800, 0x001F, 0x780F}, {0x07E0, 0x0020, 0x03E0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AveragePixel(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
    // The packed rule gives the same per pixel, with no carry between the halves.
    std::uint32_t packedA = c.a | std::uint32_t{c.b} << 16, packedB = c.b | std::uint32_t{c.a} << 16;
    // The second pixel pair holds the same two colours swapped, so both halves must give the same
    // result.
    EXPECT_EQ(AveragePixelPair(packedA, packedB), c.expected | std::uint32_t{c.expected} << 16);
  }
}

TEST_F(ColourTables, SaturatingAddDoublesTheHalvesAndClamps) {
  // Each input is halved before the sum, so odd low bits are lost: 0x7BEF plus black is 15, 31, 15
  // halved to 7, 15, 7 and doubled to 14, 30, 14, which is 0x73CE.
  const PixelPairCase cases[] = {
      {0xFFFF, 0xFFFF, 0xFFFF}, {0x0001, 0x0001, 0x0000}, {0xF800, 0xF800, 0xF800},
      {0x4208, 0x4208, 0x8410}, {0x0821, 0x0821, 0x0000}, {0x001F, 0x0001, 0x001E},  // 31 + 1 gives 30
      {0x8410, 0x8410, 0xFFFF}, {0x7BEF, 0x0000, 0x73CE},
  };
  for (const auto& c : cases) EXPECT_EQ(SaturatingAdd(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
}

TEST_F(ColourTables, AddTableDoublesAndClampsEveryChannelOfItsIndex) {
  EXPECT_EQ(AddTable[0x0000], 0x0000);
  EXPECT_EQ(AddTable[0x7BEF], 0xF7DE);  // 15, 31, 15 doubled
  EXPECT_EQ(AddTable[0x8410], 0xFFFF);  // 16, 32, 16 clamp
  EXPECT_EQ(AddTable[0xFFFF], 0xFFFF);
  EXPECT_EQ(AddTable[0x0841], 0x1082);
}

TEST_F(ColourTables, RampRunsFromBlackThroughBlueToWhite) {
  // Blue gains one step per four levels and is full at 127 (127 div 4 = 31). Above 128 green gains
  // one per two levels and red one per four: 132 gives green 2, red 1.
  const std::pair<int, std::uint16_t> cases[] = {{0, 0x0000},   {3, 0x0000},   {4, 0x0001},
                                                 {127, 0x001F}, {128, 0x001F}, {129, 0x001F},
                                                 {130, 0x003F}, {132, 0x085F}, {255, 0xFFFF}};
  for (auto [i, expected] : cases) EXPECT_EQ(RampTable[i], expected) << i;
}

TEST_F(ColourTables, LightRampTellingEntries) {
  std::uint16_t ramp[256];
  BuildLightRamp(ramp);
  for (int i = 0; i <= 15; ++i) EXPECT_EQ(ramp[i], 0x0020) << i;
  for (int i = 16; i <= 36; ++i) EXPECT_EQ(ramp[i], 0x0841) << i;
  EXPECT_EQ(ramp[50], 0x1082);
  EXPECT_EQ(ramp[166], 0xFFDF);
  for (int i = 167; i <= 255; ++i) EXPECT_EQ(ramp[i], 0xFFFF) << i;
}

// Level factors: 1 up to level 14, 2 at 15, 4 at 50, 12 at 100, 43 at 150,
// 63 at 166, 65 at 167, 570 at 255.
TEST_F(ColourTables, ShadeTableLevelsFollowTheFactorOfEachLevel) {
  struct Case {
    std::uint8_t r, g, b;
    int level;
    std::uint16_t expected;
  };
  // Red and blue are component x factor div 128, green div 64, clamped: 32, 16, 8 at level 150
  // gives 1376 div 128 = 10, 688 div 64 = 10, 344 div 128 = 2. A component of 0 counts as 1, hence
  // the grey at 255.
  const Case cases[] = {
      {63, 63, 63, 14, 0x0000},  {63, 63, 63, 15, 0x0020},  {63, 63, 63, 50, 0x0861},  {63, 63, 63, 100, 0x2965},
      {63, 63, 63, 150, 0xAD55}, {63, 63, 63, 166, 0xFFDF}, {63, 63, 63, 167, 0xFFFF}, {0, 0, 0, 166, 0x0000},
      {0, 0, 0, 167, 0x0020},    {0, 0, 0, 255, 0x2104},  // black turns grey: red 4, green 8, blue 4
      {1, 1, 1, 255, 0x2104},    {63, 0, 0, 166, 0xF800},   {63, 0, 0, 255, 0xF904},   {32, 16, 8, 150, 0x5142},
  };
  std::vector<std::uint16_t> table(65536);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    // Each case in its own palette slot, so the slots must not leak into each other.
    std::uint8_t slot = static_cast<std::uint8_t>(k * 17 + 3);
    std::memset(PcxPalette, 0, sizeof PcxPalette);
    PcxPalette[slot * 3] = c.r, PcxPalette[slot * 3 + 1] = c.g, PcxPalette[slot * 3 + 2] = c.b;
    BuildShadeTable(table.data());
    // The level is the high byte of the index and the palette slot the low byte.
    EXPECT_EQ(table[c.level * 256 + slot], c.expected) << k;
    std::uint8_t other = static_cast<std::uint8_t>(slot + 1);
    EXPECT_EQ(table[255 * 256 + other], 0x2104) << k;  // a (0, 0, 0) neighbour
  }
}

}  // namespace
