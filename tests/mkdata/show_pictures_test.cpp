// The pictures in the built vyr.dat, read back the way the show reads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "archive/memory_stream.h"
#include "gfx/pcx_loader.h"
#include "gfx/rle16_loader.h"
#include "show_data.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

const std::string BuiltArchive = std::string(VYR_BUILD_DIR) + "/vyr.dat";

enum class Kind { Pixels, Levels };

struct Member {
  const char* name;
  Kind kind;
  int width, height;
};

// Every picture member, with the size the show decodes it to.
const Member Members[] = {
    {"all\\up.dvk", Kind::Pixels, 640, 20},        {"all\\down.dvk", Kind::Pixels, 640, 20},
    {"qorb\\qorb.dvk", Kind::Pixels, 640, 360},    {"credz\\mask.pcx", Kind::Levels, 640, 360},
    {"credz\\back.dvk", Kind::Pixels, 640, 360},   {"credz\\drav.pcx", Kind::Levels, 230, 127},
    {"credz\\pelmar.pcx", Kind::Levels, 230, 127}, {"credz\\sarvon.pcx", Kind::Levels, 230, 127},
    {"credz\\lumo.dvk", Kind::Pixels, 340, 340},   {"om\\om.dvk", Kind::Pixels, 640, 360},
    {"shrooms\\mask.pcx", Kind::Levels, 640, 360}, {"title\\back2.dvk", Kind::Pixels, 640, 360},
    {"title\\vyr.pcx", Kind::Levels, 512, 126},    {"all\\om2.dvk", Kind::Pixels, 640, 360},
};

class ShowPictures : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    AllocateStreamBuffer();
    archive_ = OpenArchive(BuiltArchive.c_str());
  }
  static void TearDownTestSuite() {
    if (archive_) CloseArchive(archive_);
    archive_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(archive_, nullptr) << "cannot open " << BuiltArchive; }

  // The member's bytes as a loader sees them.
  static std::vector<std::uint8_t> Bytes(const char* name) {
    MemoryStream stream;
    OpenMemoryStream(stream, name);
    std::vector<std::uint8_t> bytes(StreamBuffer, StreamBuffer + std::max(stream.size, 0));
    CloseMemoryStream(stream);
    return bytes;
  }
  static std::vector<std::uint16_t> Pixels(const char* name, int count) {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(count), 0xDEAD);
    LoadRle16(pixels.data(), static_cast<std::uint32_t>(count), name);
    return pixels;
  }
  static std::vector<std::uint8_t> Levels(const char* name, int count) {
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(count), 0xA5);
    LoadPcx8(levels.data(), static_cast<std::uint32_t>(count), name);
    return levels;
  }

  static Archive* archive_;
};

Archive* ShowPictures::archive_ = nullptr;

TEST_F(ShowPictures, EveryMemberDecodesToExactlyItsSize) {
  for (const Member& m : Members) {
    SCOPED_TRACE(m.name);
    // Stored under exactly this name, with the ZIP's "/" between folders (the
    // reader would forgive case and either slash).
    std::string zipName = m.name;
    std::replace(zipName.begin(), zipName.end(), '\\', '/');
    int stored = 0;
    for (const MemberEntry* e = archive_->members; e; e = e->next) stored += std::string(e->name) == zipName;
    EXPECT_EQ(stored, 1);
    std::vector<std::uint8_t> file = Bytes(m.name);
    ASSERT_GT(file.size(), 0u) << "missing";
    const std::uint32_t count = static_cast<std::uint32_t>(m.width * m.height);
    // Room for more than the picture, so a longer file would show.
    std::vector<std::uint8_t> spare(2 * count * 2 + 64);
    if (m.kind == Kind::Pixels) {
      ASSERT_GE(file.size(), 18u);
      EXPECT_EQ(file[2], 10);   // run-length true colour
      EXPECT_EQ(file[16], 16);  // bits per pixel
      EXPECT_EQ(file[12] | file[13] << 8, m.width);
      EXPECT_EQ(file[14] | file[15] << 8, m.height);
      std::size_t start = 18u + file[0];
      EXPECT_EQ(DecodeRle16Packets(file.data() + start, static_cast<std::uint32_t>(file.size() - start),
                                   reinterpret_cast<std::uint16_t*>(spare.data()), 2 * count),
                count);
    } else {
      ASSERT_GE(file.size(), 128u + 769u);
      const std::uint8_t* palette = file.data() + file.size() - 768;
      EXPECT_EQ(palette[-1], 0x0C);
      for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(palette[3 * i] == i && palette[3 * i + 1] == i && palette[3 * i + 2] == i) << "grey " << i;
      EXPECT_EQ(DecodePcxRuns(file.data() + 128, static_cast<std::uint32_t>(file.size() - 128 - 769), spare.data(),
                              2 * count),
                count);
    }
  }
}

TEST_F(ShowPictures, UnzipAcceptsTheArchive) {
  ASSERT_TRUE(ProgramAvailable("unzip"));
  CommandResult r = RunCommand("unzip -tqq '" + BuiltArchive + "'");
  EXPECT_EQ(r.code, 0) << r.out;
}

TEST_F(ShowPictures, AFreshComposeGivesTheBuiltFileByteForByte) {
  fs::path fresh = fs::temp_directory_path() / ("vyr-mkdata-" + std::to_string(getpid()) + ".dat");
  ASSERT_TRUE(WriteShowArchive(fresh.string()));
  std::string built = FileBytes(BuiltArchive), again = FileBytes(fresh.string());
  fs::remove(fresh);
  ASSERT_FALSE(built.empty());
  EXPECT_TRUE(built == again) << "vyr.dat differs from a fresh compose (" << built.size() << " and " << again.size()
                              << " bytes)";
}

// Pictures drawn with black as the transparent key hold black only where
// meant; the others hold none at all.
TEST_F(ShowPictures, BlackOnlyWhereItIsMeant) {
  // The emblem: exact black everywhere outside its glow, none inside its ring.
  std::vector<std::uint16_t> emblem = Pixels("credz\\lumo.dvk", 340 * 340);
  int outside = 0, holes = 0;
  for (int y = 0; y < 340; ++y)
    for (int x = 0; x < 340; ++x) {
      double r = std::hypot(x + 0.5 - 170, y + 0.5 - 170);
      std::uint16_t p = emblem[static_cast<std::size_t>(y) * 340 + x];
      if (r >= 169.5 && p != 0) ++outside;
      if (r < 150 && p == 0) ++holes;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(holes, 0);
  for (const char* name : {"credz\\back.dvk", "om\\om.dvk", "title\\back2.dvk", "all\\om2.dvk"}) {
    std::vector<std::uint16_t> picture = Pixels(name, 640 * 360);
    EXPECT_EQ(std::count(picture.begin(), picture.end(), 0), 0) << name;
  }
  // The logo is drawn onto black: its edges are black, its middle is not.
  std::vector<std::uint16_t> logo = Pixels("qorb\\qorb.dvk", 640 * 360);
  for (int x = 0; x < 640; ++x) {
    EXPECT_EQ(logo[static_cast<std::size_t>(x)], 0);
    EXPECT_EQ(logo[static_cast<std::size_t>(359 * 640 + x)], 0);
  }
  EXPECT_GT(std::count_if(logo.begin(), logo.end(), [](std::uint16_t p) { return p != 0; }), 640 * 360 / 8);
  // The strips: the rail at the band's edge is solid, the far side is open.
  for (const char* name : {"all\\up.dvk", "all\\down.dvk"}) {
    std::vector<std::uint16_t> strip = Pixels(name, 640 * 20);
    bool up = name[4] == 'u';
    auto row = [&](int y) { return strip.begin() + (up ? y : 19 - y) * 640; };
    EXPECT_EQ(std::count(row(0), row(0) + 640, 0), 0) << name;
    EXPECT_EQ(std::count(row(19), row(19) + 640, 0), 640) << name;
  }
}

// The wipe masks open at once on a share of the band (level 255, shown on the
// first tick after the white, with the switch's hit), then reveal at an even
// pace: every other level on about as many pixels; the credits wipe opens from
// the middle, where the emblem is.
TEST_F(ShowPictures, MasksOpenAtOnceThenUseEveryLevelEvenly) {
  for (const char* name : {"credz\\mask.pcx", "shrooms\\mask.pcx"}) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> mask = Levels(name, 640 * 360);
    std::vector<int> histogram(256, 0);
    for (std::uint8_t v : mask) ++histogram[v];
    EXPECT_GE(histogram[255], 640 * 360 / 4);
    EXPECT_LE(histogram[255], 640 * 360 / 2);
    const int even = (640 * 360 - histogram[255]) / 255;
    for (int level = 0; level < 255; ++level) {
      EXPECT_GT(histogram[static_cast<std::size_t>(level)], even / 2) << "level " << level;
      EXPECT_LT(histogram[static_cast<std::size_t>(level)], even * 2) << "level " << level;
    }
  }
  std::vector<std::uint8_t> credits = Levels("credz\\mask.pcx", 640 * 360);
  auto meanOf = [&](int left, int top) {
    double sum = 0;
    for (int y = top; y < top + 40; ++y)
      for (int x = left; x < left + 40; ++x) sum += credits[static_cast<std::size_t>(y) * 640 + x];
    return sum / 1600;
  };
  EXPECT_GT(meanOf(300, 160), 200);
  for (auto [x, y] : {std::pair{0, 0}, {600, 0}, {0, 320}, {600, 320}}) EXPECT_LT(meanOf(x, y), 80) << x << "," << y;
}

// Level pictures are coloured by the ramp and added: mostly dark, with near-white
// features (names, letter faces) and nothing bright at their very edges.
TEST_F(ShowPictures, LevelPicturesAreDarkWithBrightFeatures) {
  const Member levelPictures[] = {{"credz\\drav.pcx", Kind::Levels, 230, 127},
                                  {"credz\\pelmar.pcx", Kind::Levels, 230, 127},
                                  {"credz\\sarvon.pcx", Kind::Levels, 230, 127},
                                  {"title\\vyr.pcx", Kind::Levels, 512, 126}};
  for (const Member& m : levelPictures) {
    SCOPED_TRACE(m.name);
    std::vector<std::uint8_t> levels = Levels(m.name, m.width * m.height);
    double mean = 0;
    for (std::uint8_t v : levels) mean += v;
    mean /= static_cast<double>(levels.size());
    EXPECT_LT(mean, 80);
    EXPECT_GT(std::count_if(levels.begin(), levels.end(), [](std::uint8_t v) { return v >= 230; }), 400);
    for (int x = 0; x < m.width; ++x) EXPECT_LT(levels[static_cast<std::size_t>(x)], 64);
  }
}

}  // namespace
