// The PNG writer behind F12 and the tools: what a reader gets back.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/png_file.h"

namespace {

// The file read back as 8-bit RGB triples; empty when it is no PNG of that size.
std::vector<std::uint8_t> ReadRgb(const std::string& path, int width, int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  bool ok = static_cast<int>(image.width) == width && static_cast<int>(image.height) == height &&
            png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok ? rgb : std::vector<std::uint8_t>{};
}

// Each channel widened by repeating its top bits, through a path and through
// an open file alike.
TEST(PngFile, WidensEachChannelByRepeatingItsTopBits) {
  const std::uint16_t pixels[6] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410};
  const std::vector<std::uint8_t> expected = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 130, 132};
  const std::string base = ::testing::TempDir() + "png_file_" + std::to_string(getpid());
  std::string error;
  ASSERT_TRUE(host::WritePngRgb565(base + "_path.png", pixels, 3, 2, error)) << error;
  EXPECT_EQ(ReadRgb(base + "_path.png", 3, 2), expected);

  std::FILE* file = std::fopen((base + "_file.png").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(host::WritePngRgb565(file, pixels, 3, 2, error)) << error;
  ASSERT_EQ(std::fclose(file), 0);
  EXPECT_EQ(ReadRgb(base + "_file.png", 3, 2), expected);
  std::remove((base + "_path.png").c_str());
  std::remove((base + "_file.png").c_str());
}

TEST(PngFile, SaysWhyAPathCannotBeWritten) {
  const std::uint16_t pixel = 0;
  std::string error;
  EXPECT_FALSE(host::WritePngRgb565("/nonexistent-folder/x.png", &pixel, 1, 1, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
