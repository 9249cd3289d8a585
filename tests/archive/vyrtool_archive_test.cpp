// vyrtool ls, cat and pack, run as the program.
#include <gtest/gtest.h>

#include "support/run_command.h"
#include <zlib.h>

#include <filesystem>

#include "archive/archive_file.h"
#include "archive_test_support.h"

namespace {

using VyrtoolArchiveTest = ArchiveTest;

const std::string Tool = std::string(VYR_BUILD_DIR) + "/vyrtool";

struct Output {
  int status;
  Bytes out;
  std::string err;
};

Output Vyrtool(const std::string& arguments) {
  int status = RunCommand(Tool + " " + arguments + " > out.bin 2> err.txt").code;
  Bytes err = ReadBytes("err.txt");
  return {status, ReadBytes("out.bin"), std::string(err.begin(), err.end())};
}

TEST_F(VyrtoolArchiveTest, PackListAndCatRoundTrip) {
  std::filesystem::create_directories("work/credz");
  std::filesystem::current_path("work");
  Bytes picture = PictureLike(200000, 1), text = TextLike(5000, 2);
  WriteBytes("credz/face.dvk", picture);
  WriteBytes("notes.txt", text);
  ASSERT_EQ(Vyrtool("pack ../packed.dat credz/face.dvk ./notes.txt").status, 0);
  ASSERT_EQ(Vyrtool("pack ../stored.dat --stored credz/face.dvk notes.txt").status, 0);
  std::filesystem::current_path("..");
  EXPECT_EQ(RunCommand("unzip -tq packed.dat > /dev/null && unzip -tq stored.dat > /dev/null").code, 0);

  for (const char* archive : {"packed.dat", "stored.dat"}) {
    SCOPED_TRACE(archive);
    Archive* a = OpenArchive(archive);
    ASSERT_NE(a, nullptr);
    std::string expected;
    for (const MemberEntry* m = a->members; m; m = m->next) {
      int checkpoints = 0;
      for (const Checkpoint* c = m->checkpoints; c; c = c->next) ++checkpoints;
      expected += std::to_string(m->method) + " " + std::to_string(m->compressedSize) + " " +
                  std::to_string(m->uncompressedSize) + " " + std::to_string(checkpoints) + " " + m->name + "\n";
    }
    CloseArchive(a);
    Output ls = Vyrtool(std::string("ls ") + archive);
    EXPECT_EQ(ls.status, 0);
    std::string listing(ls.out.begin(), ls.out.end());
    EXPECT_EQ(listing, expected);
    EXPECT_NE(listing.find(std::string(archive) == "packed.dat" ? "8 " : "0 "), std::string::npos);
    EXPECT_NE(listing.find(" 200000 "), std::string::npos);
    EXPECT_NE(listing.find("credz/face.dvk\n"), std::string::npos);

    EXPECT_EQ(Vyrtool(std::string("cat ") + archive + " CREDZ/FACE.DVK").out, picture);
    EXPECT_EQ(Vyrtool(std::string("cat ") + archive + " notes.txt --offset 4990").out,
              Bytes(text.begin() + 4990, text.end()));
    EXPECT_EQ(Vyrtool(std::string("cat ") + archive + " credz\\\\face.dvk --count 7 --offset 150001").out,
              Bytes(picture.begin() + 150001, picture.begin() + 150008));
    EXPECT_EQ(Vyrtool(std::string("cat ") + archive + " notes.txt --offset 5000").out, Bytes{});
  }
}

TEST_F(VyrtoolArchiveTest, ReportsErrorsWithTheirCodes) {
  Bytes bad = {0x07};
  WriteBytes("bad.dat", CraftZip({{"bad", 8, bad, 10}, {"ok", 0, {'o', 'k'}, 2}}, {}));
  std::filesystem::create_directory("folder");
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"cat bad.dat missing", 1, "missing: error 2: file not found"},
      {"cat bad.dat bad", 1, "bad: error 311: invalid compressed data"},
      {"cat bad.dat ok --offset 3", 1, "ok: error 304: seek beyond the member's uncompressed size"},
      {"cat nothere.dat ok", 1, "nothere.dat: error 2: file not found"},
      {"ls nothere.dat", 1, "nothere.dat: error 2"},
      {"cat bad.dat ok --offset x", 2, "usage: vyrtool cat"},
      {"cat bad.dat", 2, "usage: vyrtool cat"},
      {"pack out.dat ../bad.dat", 1, "relative path"},
      {"pack out.dat /tmp/x", 1, "relative path"},
      {"pack out.dat nothere", 1, "cannot read"},
      {"pack out.dat folder", 1, "folder: not a regular file"},
      {"ls", 2, "usage: vyrtool ls"},
  };
  for (const auto& c : cases) {
    Output r = Vyrtool(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
  }
  EXPECT_EQ(Vyrtool("cat bad.dat ok").out, (Bytes{'o', 'k'}));
}

// AddressSanitizer reserves terabytes of address space for its own books, so
// under it the limit cannot be set; the other builds keep it.
#if defined(__SANITIZE_ADDRESS__)
const std::string MemoryLimit = "";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const std::string MemoryLimit = "";
#else
const std::string MemoryLimit = "ulimit -v 1000000; ";
#endif
#else
const std::string MemoryLimit = "ulimit -v 1000000; ";
#endif

// A member may declare far more than its data holds: cat streams what there is
// in bounded pieces (the memory limit below is far under the declared 4 GiB)
// and says the data ended early.
TEST_F(VyrtoolArchiveTest, CatOfAMemberWhoseDataEndsBeforeItsDeclaredSize) {
  const Bytes hello = {'h', 'e', 'l', 'l', 'o'}, text = TextLike(3000, 5);
  WriteBytes("short.dat", CraftZip({{"deflated", 8, ZlibDeflate(hello, 9, Z_DEFAULT_STRATEGY), 0xFFFFFFF0u},
                                    {"cut", 8, ZlibDeflate(text, 9, Z_DEFAULT_STRATEGY), 4000}},
                                   {}));
  const struct {
    const char* arguments;
    Bytes out;
    const char* message;
  } cases[] = {
      {"cat short.dat deflated", hello, "deflated: the data ends after 5 of the 4294967280 bytes asked for"},
      {"cat short.dat deflated --offset 2 --count 10", Bytes(hello.begin() + 2, hello.end()),
       "deflated: the data ends after 3 of the 10 bytes asked for"},
      {"cat short.dat cut --offset 2990", Bytes(text.begin() + 2990, text.end()), "cut: the data ends after 10 of the 1010 bytes asked for"},
  };
  for (const auto& c : cases) {
    int status = RunCommand(MemoryLimit + Tool + " " + c.arguments + " > out.bin 2> err.txt").code;
    Bytes err = ReadBytes("err.txt");
    EXPECT_EQ(status, 1) << c.arguments;
    EXPECT_NE(std::string(err.begin(), err.end()).find(c.message), std::string::npos)
        << c.arguments << ": " << std::string(err.begin(), err.end());
    EXPECT_EQ(ReadBytes("out.bin"), c.out) << c.arguments;
  }
}

TEST_F(VyrtoolArchiveTest, CatsEveryMemberOfArchivesFromOtherWriters) {
  std::filesystem::create_directories("in/deep");
  Bytes a = TextLike(123456, 3), b = RandomBytes(777, 4);
  WriteBytes("in/deep/a.txt", a);
  WriteBytes("in/b.bin", b);
  ASSERT_EQ(RunCommand("zip -q -r zipped.zip in && python3 -c \"import zipfile\n"
                       "z = zipfile.ZipFile('py.zip', 'w', zipfile.ZIP_DEFLATED, compresslevel=1)\n"
                       "z.write('in/deep/a.txt'); z.write('in/b.bin'); z.close()\"").code,
            0);
  std::filesystem::rename("in", "moved");  // no plain files in the way
  for (const char* archive : {"zipped.zip", "py.zip"}) {
    EXPECT_EQ(Vyrtool(std::string("cat ") + archive + " in\\\\deep\\\\a.txt").out, a) << archive;
    EXPECT_EQ(Vyrtool(std::string("cat ") + archive + " in/b.bin").out, b) << archive;
  }
}

}  // namespace
