// vyrtool ls, cat and pack, run as the program.
#include <gtest/gtest.h>

#include <zlib.h>
#include "support/run_command.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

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
    std::string expected = "method compressed uncompressed checkpoints name\n";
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
      {"cat bad.dat missing", 1, "vyrtool cat: missing: no such member in bad.dat"},
      {"cat bad.dat bad", 1, "bad: error 311: invalid compressed data"},
      {"cat bad.dat ok --offset 3", 1, "ok: error 304: seek beyond the member's uncompressed size"},
      {"cat nothere.dat ok", 1, "vyrtool cat: nothere.dat: no such file"},
      {"ls nothere.dat", 1, "vyrtool ls: nothere.dat: no such file"},
      {"cat bad.dat ok --offset x", 2, "usage: vyrtool cat"},
      {"cat bad.dat", 2, "usage: vyrtool cat"},
      {"pack out.dat ../bad.dat", 1, "relative path"},
      {"pack out.dat /tmp/x", 1, "relative path"},
      {"pack out.dat nothere", 1, "nothere: no such file"},
      {"pack out.dat folder", 1, "folder: is a folder"},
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
      {"cat short.dat cut --offset 2990", Bytes(text.begin() + 2990, text.end()),
       "cut: the data ends after 10 of the 1010 bytes asked for"},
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
                       "z.write('in/deep/a.txt'); z.write('in/b.bin'); z.close()\"")
                .code,
            0);
  std::filesystem::rename("in", "moved");  // no plain files in the way
  for (const char* archive : {"zipped.zip", "py.zip"}) {
    EXPECT_EQ(Vyrtool(std::string("cat ") + archive + " in\\\\deep\\\\a.txt").out, a) << archive;
    EXPECT_EQ(Vyrtool(std::string("cat ") + archive + " in/b.bin").out, b) << archive;
  }
}

// The tools read the archive named, never a plain file of the member's name in
// the current folder: not even the file the shell has just truncated for cat's
// own output.
TEST_F(VyrtoolArchiveTest, CatReadsTheArchiveNotAPlainFileOfTheSameName) {
  const Bytes member = TextLike(3000, 7), plain = {'p', 'l', 'a', 'i', 'n'};
  WriteBytes("show.dat", CraftZip({{"all/up.dvk", 8, ZlibDeflate(member, 9, Z_DEFAULT_STRATEGY), 3000}}, {}));
  std::filesystem::create_directory("all");
  WriteBytes("all/up.dvk", plain);
  EXPECT_EQ(Vyrtool("cat show.dat all/up.dvk").out, member);
  ASSERT_EQ(RunCommand(Tool + " cat show.dat all/up.dvk > all/up.dvk").code, 0);
  EXPECT_EQ(ReadBytes("all/up.dvk"), member);
}

// A large member is decoded once from its start to its end: the bytes read
// from the archive stay near its size (re-decoding from the start for every
// piece read it about twice). The shell's /proc io counts what its waited
// children read.
TEST_F(VyrtoolArchiveTest, CatReadsALargeMemberInOnePass) {
  Bytes big = RandomBytes(24u << 20, 8);
  for (std::size_t i = 0; i < big.size(); i += 2) big[i] = static_cast<std::uint8_t>(i >> 12);  // some of it compresses
  const Bytes packed = ZlibDeflate(big, 1, Z_DEFAULT_STRATEGY);
  WriteBytes("big.zip", CraftZip({{"big", 8, packed, static_cast<std::uint32_t>(big.size())}}, {}));
  CommandResult r = RunCommand("sh -c '" + Tool + " cat big.zip big > out.bin; echo status $?; cat /proc/$$/io'");
  ASSERT_NE(r.out.find("status 0\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadBytes("out.bin"), big);
  const std::size_t at = r.out.find("rchar: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  const double read = std::stod(r.out.substr(at + 7));
  EXPECT_LT(read, 1.1 * static_cast<double>(packed.size())) << "bytes read for " << packed.size() << " compressed";
}

TEST_F(VyrtoolArchiveTest, CatCountPastTheMembersEndWritesWhatThereIsAndFails) {
  const Bytes text = TextLike(5000, 2);
  WriteBytes(
      "t.dat",
      CraftZip({{"stored", 0, text, 5000}, {"deflated", 8, ZlibDeflate(text, 9, Z_DEFAULT_STRATEGY), 5000}}, {}));
  for (const char* name : {"stored", "deflated"}) {
    Output r = Vyrtool(std::string("cat t.dat ") + name + " --offset 4990 --count 20");
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, Bytes(text.begin() + 4990, text.end())) << name;
    EXPECT_NE(r.err.find(std::string(name) + ": the data ends after 10 of the 20 bytes asked for"), std::string::npos)
        << r.err;
  }
}

TEST_F(VyrtoolArchiveTest, LsEscapesControlCharactersAndSaysWhatIsNotAnArchive) {
  WriteBytes("odd.dat", CraftZip({{"red\x1b[31mname\x07", 0, {'x'}, 1}}, {}));
  Output ls = Vyrtool("ls odd.dat");
  EXPECT_EQ(ls.status, 0);
  EXPECT_EQ(std::string(ls.out.begin(), ls.out.end()),
            "method compressed uncompressed checkpoints name\n0 1 1 0 red\\u001b[31mname\\u0007\n");
  WriteBytes("text.txt", {'h', 'i', '\n'});
  WriteBytes("empty.dat", {});
  std::filesystem::create_directory("folder");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"text.txt", "vyrtool ls: text.txt: not a ZIP archive\n"},
      {"empty.dat", "vyrtool ls: empty.dat: not a ZIP archive\n"},
      {"folder", "vyrtool ls: folder: is a folder, not an archive\n"},
  };
  for (const auto& c : cases) {
    Output r = Vyrtool(std::string("ls ") + c.file);
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, c.message);
    EXPECT_TRUE(r.out.empty()) << c.file;
  }
}

// What pack must leave alone: a file that is not an archive, and, when the
// disk fills, the old archive; no temporary file stays behind either way.
TEST_F(VyrtoolArchiveTest, PackNeverReplacesAFileItMustNotLose) {
  const Bytes picture = PictureLike(2000, 3);
  WriteBytes("a.pcx", picture);
  WriteBytes("b.txt", TextLike(100, 4));
  Output r = Vyrtool("pack a.pcx b.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("vyrtool pack: a.pcx: exists and is not a ZIP archive"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes("a.pcx"), picture);
  ASSERT_EQ(Vyrtool("pack old.dat b.txt").status, 0);  // an archive is replaced
  ASSERT_EQ(Vyrtool("pack old.dat a.pcx").status, 0);
  EXPECT_EQ(Vyrtool("cat old.dat a.pcx").out, picture);
}

TEST_F(VyrtoolArchiveTest, PackOnAFullFilesystemKeepsTheOldArchive) {
  WriteBytes("small.txt", TextLike(3000, 5));
  WriteBytes("big.bin", RandomBytes(400000, 6));
  ASSERT_EQ(Vyrtool("pack old.dat small.txt").status, 0);
  const Bytes old = ReadBytes("old.dat");
  std::filesystem::create_directory("full");
  // A private mount of a 256 KB file system, gone with the shell.
  const std::string script =
      "mount -t tmpfs -o size=256k tmpfs full || exit 77; cp old.dat full/a.dat; " + Tool +
      " pack full/a.dat big.bin 2>err.txt; echo status $?; ls -A full; cmp -s old.dat full/a.dat && echo same";
  CommandResult r = RunCommand("unshare -rm sh -c '" + script + "' 2>/dev/null");
  if (r.code == 77 || r.out.empty()) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(r.out, "status 1\na.dat\nsame\n");
  const Bytes err = ReadBytes("err.txt");
  EXPECT_NE(std::string(err.begin(), err.end())
                .find("vyrtool pack: full/a.dat: cannot write: No space left on device (the file there is kept)"),
            std::string::npos)
      << std::string(err.begin(), err.end());
  EXPECT_EQ(ReadBytes("old.dat"), old);
}

// A stored member whose declared size is larger than its data: cat writes the
// data, never the next header after it, and says the data ended early.
TEST_F(VyrtoolArchiveTest, CatOfAStoredMemberWhoseSizesDisagreeStopsAtItsData) {
  WriteBytes("s.dat", CraftZip({{"short", 0, {'H', 'E', 'L', 'L', 'O'}, 60}, {"next", 0, {'n'}, 1}}, {}));
  const struct {
    const char* arguments;
    const char* out;
    const char* message;
  } cases[] = {
      {"cat s.dat short", "HELLO", "vyrtool cat: short: the data ends after 5 of the 60 bytes asked for\n"},
      {"cat s.dat short --offset 3 --count 10", "LO",
       "vyrtool cat: short: the data ends after 2 of the 10 bytes asked for\n"},
      {"cat s.dat short --offset 30", "", "vyrtool cat: short: the data ends after 0 of the 30 bytes asked for\n"},
  };
  for (const auto& c : cases) {
    Output r = Vyrtool(c.arguments);
    EXPECT_EQ(r.status, 1) << c.arguments;
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), c.out) << c.arguments;
    EXPECT_EQ(r.err, c.message) << c.arguments;
  }
}

// One flipped byte (the signature of the second of three members) stops the
// scan: each tool says the archive ended early against its end record's count,
// does what it can with the members found, and exits with 1.
TEST_F(VyrtoolArchiveTest, AnArchiveThatEndsBeforeItsEndRecordsCountIsNamedAndFails) {
  Bytes zip = CraftZip({{"a.dvk", 0, {'A', 'A'}, 2}, {"b", 0, {'B'}, 1}, {"c", 0, {'C'}, 1}}, {});
  zip[30 + 5 + 2] = 0x51;
  WriteBytes("e.dat", zip);
  const std::string early = "e.dat: the archive ends early: 1 of the 3 members its end record counts\n";
  const struct {
    const char* arguments;
    const char* out;
    std::string err;
  } cases[] = {
      {"ls e.dat", "method compressed uncompressed checkpoints name\n0 2 2 0 a.dvk\n", "vyrtool ls: " + early},
      {"cat e.dat a.dvk", "AA", "vyrtool cat: " + early},
      {"cat e.dat b", "", "vyrtool cat: " + early + "vyrtool cat: b: no such member in e.dat\n"},
      {"image a.dvk --size 1x1 -o a.png --archive e.dat", "", "vyrtool image: " + early},
  };
  for (const auto& c : cases) {
    Output r = Vyrtool(c.arguments);
    EXPECT_EQ(r.status, 1) << c.arguments;
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), c.out) << c.arguments;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.arguments;
  }
}

// Peak memory of "vyrtool ls ARCHIVE", in bytes, its listing thrown away.
long PeakMemoryOfLs(const std::string& archive) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(Tool.c_str(), "vyrtool", "ls", archive.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss * 1024L;
}

// An archive of 300 000 members of 30 bytes each (a header, no name, no data)
// costs the listing less than twice its size on top of what a one-member
// archive costs. AddressSanitizer's own books grow with every allocation, so
// the figure is measured without it.
TEST_F(VyrtoolArchiveTest, ManyTinyMembersCostLessThanTwiceTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "memory is measured without AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "memory is measured without AddressSanitizer";
#endif
#endif
  for (const auto& [name, count] : {std::pair<const char*, std::uint32_t>{"one.zip", 1}, {"many.zip", 300000}}) {
    Bytes header = {'P', 'K', 3, 4, 20};
    header.resize(30);
    Bytes zip;
    zip.reserve(std::size_t{count} * 30 + 22);
    for (std::uint32_t i = 0; i < count; ++i) zip.insert(zip.end(), header.begin(), header.end());
    // The count as ZIP64 writers leave it past 65535 members: FFFFh.
    const std::uint32_t counted = std::min<std::uint32_t>(count, 0xFFFF);
    const auto low = static_cast<std::uint8_t>(counted & 0xFF), high = static_cast<std::uint8_t>(counted >> 8);
    const Bytes end = {'P', 'K', 5, 6, 0, 0, 0, 0, low, high, low, high, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    zip.insert(zip.end(), end.begin(), end.end());
    WriteBytes(name, zip);
  }
  Output listed = Vyrtool("ls many.zip");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 300001);
  const long one = PeakMemoryOfLs("one.zip"), many = PeakMemoryOfLs("many.zip");
  ASSERT_GT(one, 0);
  ASSERT_GT(many, 0);
  const auto size = static_cast<long>(std::filesystem::file_size("many.zip"));
  EXPECT_LT(many - one, 2 * size) << "peak " << many << " bytes, " << one << " for one member, archive " << size;
}

// pack through a link writes the archive the link names, as editors save a
// file, and the link stays; a link to a file that is not an archive, or to
// nothing, is refused and everything is left as it was.
TEST_F(VyrtoolArchiveTest, PackThroughALinkWritesTheArchiveItNames) {
  const Bytes first = TextLike(300, 1), second = TextLike(500, 2), notes = TextLike(200, 3);
  WriteBytes("first.txt", first);
  WriteBytes("second.txt", second);
  WriteBytes("notes.txt", notes);
  ASSERT_EQ(Vyrtool("pack good.zip first.txt").status, 0);
  std::filesystem::create_symlink("good.zip", "link.zip");
  Output r = Vyrtool("pack link.zip second.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink("link.zip"));
  EXPECT_EQ(Vyrtool("cat good.zip second.txt").out, second);
  const std::string here = std::filesystem::current_path().string();
  const struct {
    const char* link;
    const char* to;
    std::string message;
  } refused[] = {
      {"text.zip", "notes.txt",
       "vyrtool pack: text.zip: is a link to " + here + "/notes.txt, which is not a ZIP archive; not replacing it\n"},
      {"none.zip", "none/x.zip",
       "vyrtool pack: none.zip: is a link to none/x.zip, which does not exist; not writing through it\n"},
  };
  for (const auto& c : refused) {
    std::filesystem::create_symlink(c.to, c.link);
    Output no = Vyrtool(std::string("pack ") + c.link + " second.txt");
    EXPECT_EQ(no.status, 1) << c.link;
    EXPECT_EQ(no.err, c.message) << c.link;
    EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << c.link;
  }
  EXPECT_EQ(ReadBytes("notes.txt"), notes);
  EXPECT_FALSE(std::filesystem::exists("none"));
}

}  // namespace
