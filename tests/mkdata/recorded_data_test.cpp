// The built data, byte for byte, against digests recorded from a known-good
// build. mkdata computes its pictures, models and music in floating point: a
// compiler flag (multiply-adds fused, -ffp-contract), a C library function
// that rounds otherwise on another processor, or a new optimisation changes
// bytes of vyr.dat or system.xm without any other test noticing, and the show
// would differ between machines (scripts/cross-arm64.sh compares the x86-64
// and arm64 builds). The digests hold the output still.
//
// Update the values below whenever the data change on purpose (a new picture,
// a changed model, a retuned song): the failure message prints the new ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// FNV-1a, 64 bits.
std::uint64_t Fnv1a64(const std::vector<char>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string Hex(std::uint64_t v) {
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
  return text;
}

void ExpectRecorded(const char* name, std::uint64_t recorded, std::size_t recordedSize) {
  const std::string path = std::string(VYR_BUILD_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot open " << path;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes.size(), recordedSize) << name << ": size " << bytes.size() << ", recorded " << recordedSize;
  EXPECT_EQ(Hex(Fnv1a64(bytes)), Hex(recorded))
      << name << " differs from the recorded build (size " << bytes.size() << "); if the data changed on "
      << "purpose, record the new digest and size here";
}

TEST(RecordedData, TheArchiveIsTheRecordedOne) { ExpectRecorded("vyr.dat", 0x385cc8277a8a8da5ull, 1901089); }

TEST(RecordedData, TheSongIsTheRecordedOne) { ExpectRecorded("system.xm", 0xc93ee5272f83270full, 1769165); }

}  // namespace
