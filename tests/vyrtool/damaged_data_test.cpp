// The whole show played offline, from its first frame to the exit report, on
// the intact data and on damaged data: cut short, bytes changed in
// the headers, the compressed data and the checkpoint index, members renamed,
// an empty archive. Pictures may go missing; the show must still reach its end.
// An archive whose headers end before its end record's count is named, and
// the tool then fails.
// A missing or damaged module gives the music's error line instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string BuildDir = VYR_BUILD_DIR;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t Le(const Bytes& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

// Where the parts of an intact archive lie: local headers with their names,
// member data, and the index in the archive comment.
struct Range {
  std::size_t begin, end;
};
struct ArchiveMap {
  std::vector<Range> headers, names, data;
  Range comment{0, 0};
};

ArchiveMap MapArchive(const Bytes& zip) {
  ArchiveMap map;
  std::size_t at = 0;
  while (at + 30 <= zip.size() && Le(zip, at, 4) == 0x04034B50) {
    std::size_t nameLength = Le(zip, at + 26, 2), extra = Le(zip, at + 28, 2), size = Le(zip, at + 18, 4);
    map.headers.push_back({at, at + 30});
    map.names.push_back({at + 30, at + 30 + nameLength});
    std::size_t data = at + 30 + nameLength + extra;
    map.data.push_back({data, data + size});
    at = data + size;
  }
  for (std::size_t end = zip.size() - 22;; --end) {
    if (Le(zip, end, 4) == 0x06054B50) {
      map.comment = {end + 22, zip.size()};
      break;
    }
    if (end == 0) break;
  }
  return map;
}

// Changes count bytes at seeded places inside the given ranges.
void Scramble(Bytes& zip, const std::vector<Range>& ranges, int count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  for (int k = 0; k < count; ++k) {
    const Range& r = ranges[rng() % ranges.size()];
    if (r.end <= r.begin) continue;
    zip[r.begin + rng() % (r.end - r.begin)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
  }
}

struct Damage {
  const char* name;
  Bytes (*make)(const Bytes& intact);
  bool endsEarly = false;  // the scan stops before the members the end record counts
};

Bytes CutAt(const Bytes& zip, double share) {
  return Bytes(zip.begin(), zip.begin() + static_cast<long>(zip.size() * share));
}

const Damage Damages[] = {
    {"Intact", [](const Bytes& z) { return z; }},
    {"Empty", [](const Bytes&) { return Bytes(); }},
    {"CutEarly", [](const Bytes& z) { return CutAt(z, 0.01); }},
    {"CutHalfway", [](const Bytes& z) { return CutAt(z, 0.45); }},
    {"CutLate", [](const Bytes& z) { return CutAt(z, 0.9); }},
    {"CutBeforeTheEndRecord", [](const Bytes& z) { return Bytes(z.begin(), z.end() - 30); }},
    {"HeadersChanged",
     [](const Bytes& z) {
       Bytes d = z;
       Scramble(d, MapArchive(z).headers, 12, 1);
       return d;
     },
     true},
    {"CompressedDataChanged",
     [](const Bytes& z) {
       Bytes d = z;
       Scramble(d, MapArchive(z).data, 60, 2);
       return d;
     }},
    {"CheckpointIndexChanged",
     [](const Bytes& z) {
       Bytes d = z;
       ArchiveMap map = MapArchive(z);
       Scramble(d, {{map.comment.begin + 3, map.comment.end}}, 40, 3);
       return d;
     }},
    {"MembersRenamed",
     [](const Bytes& z) {
       Bytes d = z;
       std::mt19937 rng(4);
       for (const Range& name : MapArchive(z).names)
         if (rng() % 2 && name.end > name.begin) d[name.begin + rng() % (name.end - name.begin)] = '#';
       return d;
     }},
};

// Test names and failure messages name the damage, not its bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedData : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vyr-damaged-" + std::to_string(getpid()) + "-" + GetParam().name);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_P(DamagedData, TheShowPlaysToItsEnd) {
  Bytes intact = ReadAll(fs::path(BuildDir) / "vyr.dat");
  ASSERT_GT(MapArchive(intact).headers.size(), 20u);
  ASSERT_GT(MapArchive(intact).comment.end, MapArchive(intact).comment.begin + 3);
  WriteAll(dir / "vyr.dat", GetParam().make(intact));
  fs::copy_file(fs::path(BuildDir) / "system.xm", dir / "system.xm");
  CommandResult whole =
      RunCommand(BuildDir + "/vyrtool capture --digest --data " + dir.string() + " 2>" + (dir / "err").string());
  const std::string err = FileBytes((dir / "err").string());
  EXPECT_EQ(whole.code, GetParam().endsEarly ? 1 : 0) << err;
  EXPECT_EQ(err.find("vyrtool capture: " + (dir / "vyr.dat").string() + ": the archive ends early: ") == 0,
            GetParam().endsEarly)
      << err;
  EXPECT_NE(whole.out.find("scene 8 frame "), std::string::npos) << whole.out;
  EXPECT_NE(err.find(" average:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Seeded, DamagedData, ::testing::ValuesIn(Damages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

class BadModule : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vyr-module-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// The music error's line, then exit code 3: the show did not play.
TEST_F(BadModule, MissingOrDamagedModuleGivesTheMusicErrorAndEndsWithCode3) {
  struct Case {
    const char* what;
    Bytes module;  // empty: no file at all
    const char* line;
  } cases[] = {
      {"missing", {}, "*** MIDAS error #13:   Unable to open file\n"},
      {"damaged", Bytes(600, 0x5A), "*** MIDAS error #15:   Invalid module file\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "system.xm");
    if (!c.module.empty()) WriteAll(dir / "system.xm", c.module);
    // With neither file here vyr would take its data from beside itself.
    WriteAll(dir / "vyr.dat", Bytes{});
    CommandResult r = RunCommand("cd " + dir.string() + " && " + BuildDir + "/vyr </dev/null");
    EXPECT_EQ(r.code, 3) << c.what;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.what << ": " << r.out;
  }
}

}  // namespace
