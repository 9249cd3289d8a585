// The ZIP writer shared by mkdata and vyrtool pack.
#include <gtest/gtest.h>

#include "support/run_command.h"

#include "archive/archive_file.h"
#include "archive_test_support.h"
#include "writers/zip_writer.h"

namespace {

using ZipWriterTest = ArchiveTest;

// Zero-filled contents are enough, as the spacing test checks only names, sizes and the deflated
// flag.
ZipMember Large(const std::string& name, std::size_t size) { return {name, Bytes(size), true}; }

// Works out the index size independently of the writer: 3 bytes, plus for each indexed member its
// name, 2 bytes and 16 per checkpoint. Subtracting 1 leaves out a checkpoint at the member's very
// end: at a spacing of 65536, 65536 bytes need none and 65537 need one. An indexed member must not
// be empty, or the subtraction would wrap.
std::size_t IndexSize(const std::vector<ZipMember>& members, const std::vector<bool>& indexed, std::uint32_t spacing) {
  std::size_t size = 3;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (indexed[i]) size += members[i].name.size() + 2 + 16 * ((members[i].bytes.size() - 1) / spacing);
  return size;
}

TEST(ZipWriter, ChoosesTheClosestSpacingWhoseIndexFitsTheComment) {
  std::vector<ZipMember> many;
  // The sizes all differ, so the strict comparison of kept and left members below cannot meet a
  // tie. With one checkpoint each, these 60 would already need 3 + 10 * 36 + 50 * 37 = 2213 bytes.
  for (int i = 0; i < 60; ++i) many.push_back(Large("scene" + std::to_string(i) + "\\texture.pcx", 70000 + 1000 * i));
  const struct {
    const char* what;
    std::vector<ZipMember> members;
  } cases[] = {
      {"one megabyte", {Large("a", 1 << 20)}},
      {"twenty megabytes", {Large("big\\model.3ds", 20 << 20)}},
      {"mixed", {Large("a", 5 << 20), Large("b", 70000), {"c", Bytes(3 << 20), false}, Large("d", 65536)}},
      {"more large members than the comment can name", many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<bool> indexed;
    std::uint32_t spacing = ChooseCheckpointSpacing(c.members, &indexed);
    ASSERT_EQ(indexed.size(), c.members.size());
    ASSERT_GE(spacing, ZipCheckpointMinSpacing);
    EXPECT_EQ(spacing % 4096, 0u);
    EXPECT_LE(IndexSize(c.members, indexed, spacing), ZipMaxComment);
    // One step of 4096 closer must overflow the comment with the same members indexed, which
    // proves the spacing minimal. At the minimum there is no closer step to try.
    if (spacing > ZipCheckpointMinSpacing) {
      EXPECT_GT(IndexSize(c.members, indexed, spacing - 4096), ZipMaxComment);
    }
    // These starting values let the final comparison pass when no large member was left out.
    std::size_t smallestKept = SIZE_MAX, largestLeft = 0;
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      const ZipMember& m = c.members[i];
      bool large = m.deflated && m.bytes.size() > ZipLargeMember;
      if (indexed[i]) {
        EXPECT_TRUE(large) << m.name;
        EXPECT_GE((m.bytes.size() - 1) / spacing, 1u) << m.name;  // at least one checkpoint
        smallestKept = std::min(smallestKept, m.bytes.size());
      } else if (large) {
        largestLeft = std::max(largestLeft, m.bytes.size());
      }
    }
    // When room runs out, the smaller large members are the ones that lose their checkpoints.
    EXPECT_LT(largestLeft, smallestKept);
  }
  std::vector<bool> indexed;
  // A member of exactly ZipLargeMember bytes is not large yet, and a stored one gets no
  // checkpoints whatever its size, so the result is 0: no index.
  EXPECT_EQ(ChooseCheckpointSpacing({Large("small", ZipLargeMember), {"stored", Bytes(1 << 20), false}}, &indexed), 0u);
}

TEST_F(ZipWriterTest, RefusesNamesTheReaderCannotTellApart) {
  const struct {
    const char* what;
    std::vector<ZipMember> members;
  } cases[] = {
      {"empty name", {{"", {1}, true}}},
      {"name of 256 bytes", {{std::string(256, 'x'), {1}, true}}},
      {"same name but for case and separator", {{"Credz\\Mask.pcx", {1}, true}, {"credz/mask.PCX", {2}, false}}},
  };
  for (const auto& c : cases) {
    ZipLayout layout;
    std::string error;
    EXPECT_FALSE(BuildZipArchive(c.members, &layout, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  ZipLayout layout;
  std::string error;
  // 255 characters is the longest name accepted, one less than the case refused above.
  EXPECT_TRUE(BuildZipArchive({{std::string(255, 'x'), {1}, true}}, &layout, &error)) << error;
}

TEST_F(ZipWriterTest, WritesTheSameBytesEveryTimeAndOtherToolsAcceptThem) {
  ZipArchive zip;
  zip.Add("show\\title.dvk", PictureLike(300000, 1));
  zip.Add("show\\greets.txt", TextLike(20000, 2));
  zip.Add("show\\raw.bin", RandomBytes(5000, 3), false);
  zip.Add("empty", {});
  ZipLayout once, again;
  std::string error;
  ASSERT_TRUE(BuildZipArchive(zip.members, &once, &error)) << error;
  ASSERT_TRUE(BuildZipArchive(zip.members, &again, &error)) << error;
  // Two builds from the same members must match byte for byte, so nothing that varies between
  // runs, such as the time, may enter the archive.
  EXPECT_EQ(once.bytes, again.bytes);
  EXPECT_GT(once.checkpoints, 0u);
  EXPECT_LE(once.commentSize, ZipMaxComment);
  ASSERT_TRUE(WriteZipArchive("show.dat", zip));
  EXPECT_EQ(ReadBytes("show.dat"), once.bytes);
  EXPECT_EQ(RunCommand("unzip -tq show.dat > /dev/null").code, 0);
  EXPECT_EQ(RunCommand("python3 -c \"import sys, zipfile\n"
                       "z = zipfile.ZipFile('show.dat')\n"
                       "sys.exit(z.testzip() is not None or len(z.infolist()) != 4)\"")
                .code,
            0);
  // Folders are separated by "/" in the archive, so other tools make folders
  // of them, and unzip has nothing to warn about.
  EXPECT_EQ(RunCommand("python3 -c \"import zipfile\nzipfile.ZipFile('show.dat').extractall('out')\"").code, 0);
  EXPECT_EQ(ReadBytes("out/show/greets.txt"), zip.members[1].bytes);
  EXPECT_EQ(RunCommand("unzip -Z1 show.dat").out, "show/title.dvk\nshow/greets.txt\nshow/raw.bin\nempty\n");
  // The count is compared rather than the exit code, because grep fails when it finds no match but
  // still prints 0.
  EXPECT_EQ(RunCommand("unzip -t show.dat 2>&1 | grep -ci warning").out, "0\n");
  // An archive with no members at all.
  ASSERT_TRUE(WriteZipArchive("none.dat", ZipArchive{}));
  // 22 bytes is a bare ZIP end record without a comment.
  EXPECT_EQ(ReadBytes("none.dat").size(), 22u);
}

// A record's first byte is the low byte of A; FFh there would read as the end
// of the list, so such a checkpoint starts one byte later with that byte in
// the bit buffer.
TEST_F(ZipWriterTest, ACheckpointAtAnInputOffsetEndingInFFStartsOneByteLater) {
  // Where checkpoints fall depends on the compressed data, so seeds are tried until one archive
  // holds a shifted checkpoint. The first hit is checked and ends the test; running out of seeds
  // is a failure.
  for (std::uint32_t seed = 1; seed < 200; ++seed) {
    ZipArchive zip;
    zip.Add("m", TextLike(2 << 20, seed));
    ZipLayout layout;
    std::string error;
    ASSERT_TRUE(BuildZipArchive(zip.members, &layout, &error)) << error;
    WriteBytes("t.dat", layout.bytes);
    Archive* archive = OpenArchive("t.dat");
    ASSERT_NE(archive, nullptr);
    const MemberEntry* m = archive->members;
    std::size_t count = 0;
    const Checkpoint* shifted = nullptr;
    for (const Checkpoint* c = m->checkpoints; c; c = c->next, ++count) {
      // No buffered bits means an ordinary checkpoint that was not shifted.
      if (c->bitCount == 0) continue;
      EXPECT_EQ(c->bitCount, 8);
      // For example, a checkpoint due at input offset 1FFh is recorded at 200h, with the byte at
      // 1FFh held as 8 buffered bits.
      EXPECT_EQ((c->inputOffset - 1) & 0xFF, 0xFFu);
      // inputOffset counts from the start of the member's data, so dataOffset is added to find the
      // skipped byte in the archive.
      EXPECT_EQ(c->bitBuffer, layout.bytes[m->dataOffset + c->inputOffset - 1]);
      shifted = c;
    }
    EXPECT_EQ(count, layout.checkpoints);
    if (!shifted) {
      // Closed before the next seed overwrites t.dat.
      CloseArchive(archive);
      continue;
    }
    const Bytes& data = zip.members[0].bytes;
    // Reading from just past the shifted checkpoint makes it the nearest one before the read, so
    // resuming there with a wrong bit buffer would spoil the output.
    std::uint32_t from = shifted->outputBase + 1;
    EXPECT_EQ(ReadMember("m", from, 1000), Bytes(data.begin() + from, data.begin() + from + 1000));
    CloseArchive(archive);
    ASSERT_TRUE(WriteZipArchive("t.dat", zip));
    return;
  }
  FAIL() << "no seed gave an input offset ending in FFh";
}

}  // namespace
