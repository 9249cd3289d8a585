// The picture loaders (PCX, 16-bit run length) and their encoders, on whole, short and oversized data.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/pcx_loader.h"
#include "gfx/rle16_loader.h"
#include "gfx_test_support.h"
#include "writers/pcx_writer.h"
#include "writers/rle16_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes picture files byte by byte or through the encoders, decodes them with LoadPcx8, LoadRle16
// or LoadPcxTexture, and compares the results with expected pixels. Destinations are mostly filled
// with a marker value beforehand, so a comparison also shows where the decoder stopped writing.
// PcxFile and Rle16File build inputs for the packet and cut-off cases, while the round-trip tests
// feed encoder output back to the loaders. PcxPalette is a global that PCX loads overwrite, so a
// test must check it before loading another picture. SetUp prepares the raster globals before each
// test.
class ImageLoaders : public testing::Test {
 protected:
  void SetUp() override { InitRasterGlobals(); }
};

// A PCX as the loader reads it: any 128-byte header, the body, marker, palette.
Bytes PcxFile(const Bytes& body, const Bytes& palette = Bytes(768, 0)) {
  Bytes file(128, 0xA5);
  file.insert(file.end(), body.begin(), body.end());
  // The marker sits 769 bytes before the end of the file, so the body is what lies between byte
  // 128 and there.
  file.push_back(0x0C);
  file.insert(file.end(), palette.begin(), palette.end());
  return file;
}

// The size fields at bytes 12 to 15 stay zero, so these decodes are bounded by the packets and the
// destination size, not by the header.
Bytes Rle16File(const Bytes& packets, int idLength = 0) {
  Bytes file(18, 0);
  file[0] = static_cast<std::uint8_t>(idLength);
  file[2] = 10;
  file[16] = 16;
  file[17] = 0x20;
  // These bytes have bit 7 set, so a loader that failed to skip them would take the first as a run
  // head and the pixels would differ.
  for (int i = 0; i < idLength; ++i) file.push_back(static_cast<std::uint8_t>(0xE0 + i));
  file.insert(file.end(), packets.begin(), packets.end());
  return file;
}

constexpr std::uint8_t Untouched = 0xEE;

TEST_F(ImageLoaders, PcxRunsAndLiterals) {
  struct Case {
    const char* what;
    Bytes body;
    Bytes decoded;
  };
  // A byte of C0h or more is a run head with the count in its low six bits: C3h 09h gives three
  // 09h. In the case ending in C2h the next byte of the file is the 0Ch marker, which must not be
  // taken as the run's value.
  const Case cases[] = {
      {"C0h writes nothing and takes two bytes", {0xC0, 0x55, 0x07}, {0x07}},
      {"an index of C0h or more needs a run", {0xC1, 0xC5}, {0xC5}},
      {"runs and literals", {0xC3, 0x09, 0x01, 0xFF, 0x02}, {0x09, 0x09, 0x09, 0x01, 0x02, 0x02, 0x02,
                                                             0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02,
                                                             0x02, 0x02, 0x02, 0x02, 0x02, 0x02}},
      {"a run head as the last body byte ends the decode", {0x05, 0xC2}, {0x05}},
      {"an empty body", {}, {}},
  };
  for (const Case& c : cases) {
    // The run of FFh is 63 long; cut the expectation to the destination.
    Bytes expected = c.decoded;
    Bytes dst(20, Untouched);
    std::string name = WriteTempFile(PcxFile(c.body), ".pcx");
    LoadPcx8(dst.data(), static_cast<std::uint32_t>(dst.size()), name.c_str());
    // Short results are padded with the fill, so {07h} becomes 07h and 19 untouched bytes, and a
    // stray write after the picture fails the comparison.
    expected.resize(dst.size(), Untouched);
    EXPECT_EQ(dst, expected) << c.what;
  }
}

TEST_F(ImageLoaders, PcxDecodingStopsWhenTheDestinationIsFull) {
  Bytes dst(8, Untouched);
  std::string name = WriteTempFile(PcxFile({0xFF, 0x11, 0x22, 0xC4, 0x33}), ".pcx");
  // The limit is 3 although the buffer has 8 bytes: the run of 63 must be cut inside the packet,
  // and the five spare bytes would show an overrun.
  LoadPcx8(dst.data(), 3, name.c_str());
  EXPECT_EQ(dst, (Bytes{0x11, 0x11, 0x11, Untouched, Untouched, Untouched, Untouched, Untouched}));
}

TEST_F(ImageLoaders, PcxPaletteKeepsTheTopSixBits) {
  Bytes palette(768, 0);
  palette[0] = 0xFF, palette[1] = 0x03, palette[2] = 0x80;
  palette[765] = 0x04, palette[766] = 0x7F, palette[767] = 0xFC;
  std::uint8_t dst[1];
  std::string name = WriteTempFile(PcxFile({0x01}, palette), ".pcx");
  // Components are shifted right by two, so 80h becomes 20h and 03h becomes 0. The first and last
  // entries are checked because a palette read from a wrong offset would show there.
  LoadPcx8(dst, 1, name.c_str());
  EXPECT_EQ(PcxPalette[0], 0x3F);
  EXPECT_EQ(PcxPalette[1], 0x00);
  EXPECT_EQ(PcxPalette[2], 0x20);
  EXPECT_EQ(PcxPalette[765], 0x01);
  EXPECT_EQ(PcxPalette[766], 0x1F);
  EXPECT_EQ(PcxPalette[767], 0x3F);
}

// The palette is read from just after the header, as far as the file goes
// (bytes past its end read as zeros): a missing or empty file clears it.
TEST_F(ImageLoaders, MissingOrShortPcxLeavesTheDestinationAndReadsThePaletteItHas) {
  // Even the 896-byte file is one byte short of header, marker and palette together (897), so none
  // of the three has room for a body.
  const struct {
    Bytes file;
    std::size_t paletteBytes;  // palette bytes from the file (C5h >> 2 = 31h), zeros after them
  } cases[] = {{Bytes{}, 0}, {Bytes(500, 0xC5), 500 - 128}, {Bytes(896, 0xC5), 768}};
  for (const auto& c : cases) {
    // 7 is neither 31h nor 0, so values left from an earlier load cannot pass for ones this load
    // wrote.
    std::memset(PcxPalette, 7, sizeof PcxPalette);
    Bytes dst(16, Untouched);
    std::string name = WriteTempFile(c.file, ".pcx");
    LoadPcx8(dst.data(), static_cast<std::uint32_t>(dst.size()), name.c_str());
    EXPECT_EQ(dst, Bytes(16, Untouched)) << c.file.size();
    for (std::size_t i = 0; i < 768; ++i)
      ASSERT_EQ(PcxPalette[i], i < c.paletteBytes ? 0x31 : 0) << c.file.size() << " " << i;
  }
  std::memset(PcxPalette, 7, sizeof PcxPalette);
  Bytes dst(4, Untouched);
  LoadPcx8(dst.data(), 4, (testing::TempDir() + "no such picture.pcx").c_str());
  EXPECT_EQ(dst, Bytes(4, Untouched));
  for (std::uint8_t c : PcxPalette) ASSERT_EQ(c, 0);
}

TEST_F(ImageLoaders, PaletteToRgb565ConvertsSixBitComponents) {
  struct Case {
    std::uint8_t r, g, b;
    std::uint16_t expected;
  };
  // Red and blue lose their lowest bit and green keeps all six: (2, 2, 2) gives 1 << 11 | 2 << 5 |
  // 1 = 0841h, and in (0, 1, 1) the blue vanishes.
  const Case cases[] = {{63, 63, 63, 0xFFFF}, {63, 0, 0, 0xF800}, {0, 1, 1, 0x0020}, {0, 63, 0, 0x07E0},
                        {0, 0, 63, 0x001F},   {2, 2, 2, 0x0841},  {0, 0, 0, 0x0000}};
  std::memset(PcxPalette, 0, sizeof PcxPalette);
  Bytes indices;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Indices run down from 255 to 201 in steps of 9, so each case has its own palette entry and
    // the last triple of the palette is used too.
    std::uint8_t index = static_cast<std::uint8_t>(255 - i * 9);
    PcxPalette[index * 3] = cases[i].r, PcxPalette[index * 3 + 1] = cases[i].g, PcxPalette[index * 3 + 2] = cases[i].b;
    indices.push_back(index);
  }
  std::vector<std::uint16_t> out(indices.size() + 1, 0xBEEF);
  // The size is in output bytes, two per pixel; the extra element of out catches a count taken as
  // pixels.
  PaletteToRgb565(indices.data(), out.data(), static_cast<std::uint32_t>(indices.size() * 2));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(out[i], cases[i].expected) << i;
  EXPECT_EQ(out.back(), 0xBEEF);
}

TEST_F(ImageLoaders, Rle16Packets) {
  Bytes raw128{0x7F};
  std::vector<std::uint16_t> raw128Pixels;
  for (int i = 0; i < 128; ++i) {
    // Pixels are stored low byte first, and the two halves differ, so swapped bytes would be
    // noticed.
    raw128.push_back(static_cast<std::uint8_t>(i)), raw128.push_back(static_cast<std::uint8_t>(0x80 | i));
    raw128Pixels.push_back(static_cast<std::uint16_t>(0x8000 | i << 8 | i));
  }
  struct Case {
    const char* what;
    Bytes packets;
    std::vector<std::uint16_t> decoded;
  };
  // Bit 7 of a head selects a run, and the low seven bits hold the count minus one: 81h 03h 00h is
  // two pixels of 3. In the cut raw case two pixels need four bytes and three remain, so the whole
  // packet is dropped, including the complete pixel 6.
  const Case cases[] = {
      {"a run of one", {0x80, 0x34, 0x12}, {0x1234}},
      {"a run of 128", {0xFF, 0xCD, 0xAB}, std::vector<std::uint16_t>(128, 0xABCD)},
      {"128 raw pixels", raw128, raw128Pixels},
      {"raw then run", {0x01, 0x01, 0x00, 0x02, 0x00, 0x81, 0x03, 0x00}, {1, 2, 3, 3}},
      {"a raw packet cut short ends the decode", {0x80, 0x05, 0x00, 0x01, 0x06, 0x00, 0x07}, {5}},
      {"a run cut short ends the decode", {0x80, 0x05, 0x00, 0x85, 0x06}, {5}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> dst(200, 0xBEEF);
    std::string name = WriteTempFile(Rle16File(c.packets), ".dvk");
    LoadRle16(dst.data(), static_cast<std::uint32_t>(dst.size()), name.c_str());
    std::vector<std::uint16_t> expected = c.decoded;
    expected.resize(dst.size(), 0xBEEF);
    EXPECT_EQ(dst, expected) << c.what;
  }
}

TEST_F(ImageLoaders, Rle16IdFieldIsSkipped) {
  // Two pixels of 2211h and one of 4433h; the fourth pixel asked for has no data and keeps its
  // zero.
  Bytes packets{0x81, 0x11, 0x22, 0x00, 0x33, 0x44};
  std::vector<std::uint16_t> plain(4, 0), withId(4, 0);
  LoadRle16(plain.data(), 4, WriteTempFile(Rle16File(packets, 0), ".dvk").c_str());
  LoadRle16(withId.data(), 4, WriteTempFile(Rle16File(packets, 4), ".dvk").c_str());
  EXPECT_EQ(plain, (std::vector<std::uint16_t>{0x2211, 0x2211, 0x4433, 0}));
  EXPECT_EQ(withId, plain);
}

TEST_F(ImageLoaders, Rle16DecodingStopsWhenTheDestinationIsFull) {
  std::vector<std::uint16_t> dst(6, 0xBEEF);
  // The size counts pixels, not bytes. The run of 128 is cut to three, and the raw packet behind
  // it must not be decoded.
  LoadRle16(dst.data(), 3, WriteTempFile(Rle16File({0xFF, 0x01, 0x00, 0x7F, 0x02, 0x00}), ".dvk").c_str());
  EXPECT_EQ(dst, (std::vector<std::uint16_t>{1, 1, 1, 0xBEEF, 0xBEEF, 0xBEEF}));
  std::vector<std::uint16_t> raw(6, 0xBEEF);
  // A full destination cuts a raw packet between pixels, so two of its three arrive, whereas a
  // packet that runs out of data gives none.
  LoadRle16(raw.data(), 2, WriteTempFile(Rle16File({0x02, 1, 0, 2, 0, 3, 0}), ".dvk").c_str());
  EXPECT_EQ(raw, (std::vector<std::uint16_t>{1, 2, 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF}));
}

// Pictures with long runs, lone bytes of C0h and up, and noise.
Bytes RandomIndices(std::mt19937& rng, std::size_t count) {
  Bytes out;
  while (out.size() < count) {
    std::uint8_t value = static_cast<std::uint8_t>(rng());
    // Runs reach 200, beyond the 63 and 128 that one packet of either format can hold, so long
    // ones must be split. The insert below clips the last run so that exactly count bytes come
    // out.
    std::size_t run = rng() % 4 == 0 ? rng() % 200 + 1 : 1;
    out.insert(out.end(), std::min(run, count - out.size()), value);
  }
  return out;
}

TEST_F(ImageLoaders, PcxEncoderRoundTripsThroughTheDecoder) {
  // The fixed seed gives the same pictures on every run, so a failure can be repeated.
  std::mt19937 rng(4);
  const std::pair<int, int> sizes[] = {{1, 1}, {7, 3}, {64, 10}, {255, 4}, {320, 200}};
  for (auto [w, h] : sizes) {
    Bytes indices = RandomIndices(rng, static_cast<std::size_t>(w) * h);
    Bytes palette(768);
    for (auto& c : palette) c = static_cast<std::uint8_t>(rng());
    Bytes file = EncodePcx(indices.data(), w, h, palette.data());
    // The loader is told about the eight spare bytes as well, so the decode has to end with the
    // body rather than with a full destination.
    Bytes dst(indices.size() + 8, Untouched);
    LoadPcx8(dst.data(), static_cast<std::uint32_t>(dst.size()), WriteTempFile(file, ".pcx").c_str());
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), dst.begin())) << w << "x" << h;
    EXPECT_EQ(Bytes(dst.begin() + static_cast<std::ptrdiff_t>(indices.size()), dst.end()), Bytes(8, Untouched));
    for (int i = 0; i < 768; ++i) ASSERT_EQ(PcxPalette[i], palette[i] >> 2) << i;
    // Header fields other readers rely on.
    EXPECT_EQ(file[0], 0x0A);
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(file[65], 1);
    EXPECT_EQ(file[8] | file[9] << 8, w - 1);
    EXPECT_EQ(file[10] | file[11] << 8, h - 1);
    // The line length is the width itself, even when odd as with 7 and 255; rows carry no padding
    // byte, which is why the decoded stream matches indices directly.
    EXPECT_EQ(file[66] | file[67] << 8, w);
    EXPECT_EQ(file[file.size() - 769], 0x0C);
  }
}

TEST_F(ImageLoaders, Rle16EncoderRoundTripsThroughTheDecoder) {
  std::mt19937 rng(16);
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {9, 7}, {300, 3}, {640, 40}};
  for (auto [w, h] : sizes) {
    std::size_t count = static_cast<std::size_t>(w) * h;
    Bytes shape = RandomIndices(rng, count);
    std::vector<std::uint16_t> pixels(count);
    // Both halves of a pixel are equal except at every third one, whose lowest bit is flipped: a
    // run of 3Ch becomes 3C3Dh, 3C3Ch, 3C3Ch, 3C3Dh. No more than two neighbours are ever equal,
    // so short runs and single pixels alternate.
    for (std::size_t i = 0; i < count; ++i) pixels[i] = static_cast<std::uint16_t>(shape[i] * 0x0101 ^ (i % 3 == 0));
    Bytes file = EncodeRle16(pixels.data(), w, h);
    EXPECT_EQ(file[2], 10);
    EXPECT_EQ(file[16], 16);
    EXPECT_EQ(file[17], 0x20);
    EXPECT_EQ(file[12] | file[13] << 8, w);
    EXPECT_EQ(file[14] | file[15] << 8, h);
    std::vector<std::uint16_t> dst(count + 4, 0xBEEF);
    LoadRle16(dst.data(), static_cast<std::uint32_t>(dst.size()), WriteTempFile(file, ".dvk").c_str());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), dst.begin())) << w << "x" << h;
    EXPECT_EQ(dst.back(), 0xBEEF);
  }
}

// Both formats keep sizes in 16 bits: a size they cannot hold gives no file.
TEST_F(ImageLoaders, EncodersRefuseSizesTheirHeadersCannotHold) {
  // A PCX width of 65536 would fit as width - 1 but not in bytes 66 and 67, which hold the width
  // itself.
  const std::pair<int, int> refused[] = {{0, 4}, {4, 0}, {-1, 4}, {4, -3}, {65536, 1}, {1, 65536}};
  const std::vector<std::uint8_t> indices(65536, 1), palette(768, 0);
  const std::vector<std::uint16_t> pixels(65536, 1);
  for (auto [w, h] : refused) {
    EXPECT_TRUE(EncodePcx(indices.data(), w, h, palette.data()).empty()) << w << "x" << h;
    EXPECT_TRUE(EncodeRle16(pixels.data(), w, h).empty()) << w << "x" << h;
  }
  // The largest sizes still fit (the PCX header holds width - 1 and height - 1).
  EXPECT_FALSE(EncodePcx(indices.data(), 65535, 1, palette.data()).empty());
  EXPECT_FALSE(EncodeRle16(pixels.data(), 1, 65535).empty());
}

TEST_F(ImageLoaders, TextureHoldsIndicesTexelsAndTheTablesOfItsPalette) {
  Bytes indices(65536);
  for (int i = 0; i < 65536; ++i) indices[i] = static_cast<std::uint8_t>((i >> 8) ^ (i & 255));
  Bytes palette(768, 0);
  // Red follows the index while blue stays at FCh, which becomes a full 1Fh in a texel.
  for (int c = 0; c < 256; ++c) palette[c * 3] = static_cast<std::uint8_t>(c), palette[c * 3 + 2] = 0xFC;
  std::string name = WriteTempFile(EncodePcx(indices.data(), 256, 256, palette.data()), ".pcx");
  TextureSet texture{};
  LoadPcxTexture(texture, name.c_str(), 256);
  // A fatal check, because the lines below read through these pointers.
  ASSERT_TRUE(texture.indices && texture.texels && texture.shade && texture.ramp);
  EXPECT_TRUE(std::equal(indices.begin(), indices.end(), texture.indices));
  for (int i = 0; i < 65536; i += 257) {
    std::uint32_t red = palette[indices[i] * 3] >> 3;
    ASSERT_EQ(texture.texels[i], red << 11 | 0x1F) << i;
  }
  // (252, 0, 252) >> 2 = (63, 0, 63): at level 166 red and blue saturate, green stays 0.
  EXPECT_EQ(texture.shade[166 * 256 + 252], 0xF81F);
  EXPECT_EQ(texture.ramp[0], 0x0020);
  EXPECT_EQ(texture.ramp[255], 0xFFFF);
  // Loading another picture changes the palette, not the tables already built.
  LoadPcx8(indices.data(), 1, WriteTempFile(PcxFile({0x00}), ".pcx").c_str());
  EXPECT_EQ(texture.shade[166 * 256 + 252], 0xF81F);
}

}  // namespace
