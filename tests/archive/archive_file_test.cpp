// Files by name: ordinary files first, then the members of the open archives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>
#include "support/run_command.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "archive/archive_file.h"
#include "archive/inflate.h"
#include "archive_test_support.h"
#include "writers/zip_writer.h"

namespace {

using ArchiveFileTest = ArchiveTest;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Method 0 keeps the text as it is, so the declared size equals the length of the data. Tests that
// need the two to disagree spell out a RawMember themselves.
RawMember Stored(const std::string& name, const std::string& text) {
  return {name, 0, Text(text), static_cast<std::uint32_t>(text.size())};
}

// Method 8. The declared size is the length before packing, while the data held is the packed
// stream, so a test that wants the plain bytes back must keep or rebuild them.
RawMember Deflated(const std::string& name, const Bytes& data) {
  return {name, 8, ZlibDeflate(data, 9, Z_DEFAULT_STRATEGY), static_cast<std::uint32_t>(data.size())};
}

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Walks the list from its head, so a comparison with the result checks the order of the members as
// well as their names. An archive without members gives an empty vector; the archive itself must
// not be null.
std::vector<std::string> MemberNames(const Archive* archive) {
  std::vector<std::string> names;
  for (const MemberEntry* m = archive->members; m; m = m->next) names.push_back(m->name);
  return names;
}

TEST(NormaliseName, CapitalisesLettersAndTurnsSlashesIntoBackslashes) {
  // A writable array, because the name is changed in place. The last byte, 0xE4, lies outside
  // ASCII and must come through as it is, as must the backslash before it.
  char name[] = "credz/Mask_01.pcx\\\xE4";
  NormaliseName(name);
  EXPECT_STREQ(name, "CREDZ\\MASK_01.PCX\\\xE4");
  // Case and the kind of separator are ignored on both sides, but nothing else is: a leading
  // separator, a missing last letter or a leading "./" makes another name.
  EXPECT_TRUE(NamesMatch("all\\up.dvk", "ALL/UP.DVK"));
  EXPECT_FALSE(NamesMatch("all\\up.dvk", "\\all\\up.dvk"));
  EXPECT_FALSE(NamesMatch("all\\up.dvk", "all\\up.dv"));
  EXPECT_FALSE(NamesMatch("up.dvk", "./up.dvk"));
}

TEST_F(ArchiveFileTest, FindsMembersRegardlessOfCaseAndSeparator) {
  Bytes picture = PictureLike(70000, 3);
  // The second member is packed under capitals and a slash and is asked for below in small letters
  // and a backslash; the first is asked for the other way round, in capitals.
  WriteBytes("vyr.dat", CraftZip({Stored("intro.txt", "hello"), Deflated("ALL/UP.DVK", picture)}, {}));
  ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
  EXPECT_EQ(ArchiveError, 0);
  EXPECT_EQ(ReadMember("all\\up.dvk"), picture);
  EXPECT_EQ(AsText(ReadMember("INTRO.TXT")), "hello");
  ArchiveFile file;
  // One letter short of the member's name: a name that is merely the beginning of another must not
  // be found.
  AssignFile(file, "all\\up.dv");
  ResetFile(file);
  EXPECT_EQ(ArchiveError, ArchiveFileNotFound);
}

TEST_F(ArchiveFileTest, AnOrdinaryFileOverridesTheMember) {
  WriteBytes("vyr.dat", CraftZip({Stored("all\\up.dvk", "member")}, {}));
  std::filesystem::create_directory("all");
  WriteBytes("all/up.dvk", Text("plain file"));
  ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
  ArchiveFile file;
  AssignFile(file, "all\\up.dvk");
  ResetFile(file);
  EXPECT_EQ(ArchiveError, 0);
  EXPECT_EQ(file.mode, FileModeOrdinary);
  // "plain file" has ten bytes and "member" six, so the length alone tells which of the two was
  // opened.
  EXPECT_EQ(FileLength(file), 10);
  CloseFile(file);
  EXPECT_EQ(AsText(ReadMember("ALL\\UP.DVK")), "plain file");  // the host ignores case too
  // A directory of that name does not count as a file.
  std::filesystem::remove("all/up.dvk");
  std::filesystem::create_directory("all/up.dvk");
  EXPECT_EQ(AsText(ReadMember("all\\up.dvk")), "member");
}

// With standard input closed (vyr <&-) the next descriptor the system gives out
// is 0, the handle of a record that is not open.
TEST_F(ArchiveFileTest, APlainFileReadsWhileStandardInputIsClosed) {
  WriteBytes("plain.bin", Text("plain"));
  // Keeps standard input alive under another number so that it can be put back at the end. Closing
  // 0 then makes it the lowest free descriptor, which is the one the system hands to the next
  // open.
  const int savedInput = dup(0);
  ASSERT_GE(savedInput, 0);
  close(0);
  ArchiveFile file;
  AssignFile(file, "plain.bin");
  ResetFile(file);
  // ArchiveError is copied after each step because the next call sets it anew. The checks on the
  // copies wait until descriptor 0 is restored.
  const std::int32_t openError = ArchiveError;
  // Taken before CloseFile, since the record no longer has to hold the handle afterwards and the
  // leak check needs its number.
  const std::int32_t handle = file.handle;
  // Eight zeroed bytes for a read of five, so the text is still terminated when it is compared as
  // a string.
  char bytes[8] = {};
  ReadBlock(file, bytes, 5);
  const std::int32_t readError = ArchiveError;
  CloseFile(file);
  const std::int32_t closeError = ArchiveError;
  // F_GETFD changes nothing and fails with -1 on a number that is not open, so it can probe both
  // descriptors: the file's must be gone, and nothing may be left sitting at 0.
  const bool handleStillOpen = fcntl(handle, F_GETFD) != -1;
  const bool inputStillClosed = fcntl(0, F_GETFD) == -1;
  dup2(savedInput, 0);
  close(savedInput);
  EXPECT_EQ(openError, 0);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(readError, 0);
  EXPECT_EQ(std::string(bytes), "plain");
  EXPECT_EQ(closeError, 0);
  EXPECT_FALSE(handleStillOpen) << "the descriptor leaked";
  EXPECT_TRUE(inputStillClosed);
}

TEST_F(ArchiveFileTest, TheArchiveOpenedFirstSuppliesAMemberBothHold) {
  WriteBytes("one.dat", CraftZip({Stored("same.txt", "first")}, {}));
  WriteBytes("two.dat", CraftZip({Stored("SAME.TXT", "second"), Stored("only.txt", "only")}, {}));
  Archive* one = OpenArchive("one.dat");
  Archive* two = OpenArchive("two.dat");
  ASSERT_TRUE(one && two);
  // The list keeps the order of opening, with the newest at the end, and a lookup goes through it
  // from the head. That is why "first" wins although the second archive holds the same name in
  // capitals.
  EXPECT_EQ(ArchiveList, one);
  EXPECT_EQ(one->next, two);
  EXPECT_EQ(AsText(ReadMember("same.txt")), "first");
  EXPECT_EQ(AsText(ReadMember("only.txt")), "only");
  // Closing the head must link the list past it, and the member it was hiding in the second
  // archive then comes to light.
  CloseArchive(one);
  EXPECT_EQ(ArchiveError, 0);
  EXPECT_EQ(ArchiveList, two);
  EXPECT_EQ(AsText(ReadMember("same.txt")), "second");
  // With the list empty there is neither an archive nor an ordinary file of that name, so the
  // lookup has to fail rather than reach into a closed archive.
  CloseAllArchives();
  EXPECT_EQ(ArchiveList, nullptr);
  ArchiveFile file;
  AssignFile(file, "same.txt");
  ResetFile(file);
  EXPECT_EQ(ArchiveError, ArchiveFileNotFound);
}

TEST_F(ArchiveFileTest, OpeningReportsMissingFilesAndKeepsWhatTheScanFound) {
  // A file that cannot be opened is the one case here that returns null, and it leaves the list as
  // it was. The damaged files below still give an archive, holding whatever members the scan
  // reached.
  EXPECT_EQ(OpenArchive("missing.dat"), nullptr);
  EXPECT_EQ(ArchiveError, DosFileNotFound);
  EXPECT_EQ(ArchiveList, nullptr);

  // Not a ZIP at all: an archive without members, still returned.
  WriteBytes("junk.dat", Text("this is not a zip file at all"));
  Archive* junk = OpenArchive("junk.dat");
  ASSERT_NE(junk, nullptr);
  EXPECT_EQ(ArchiveError, 0);
  EXPECT_EQ(junk->members, nullptr);
  CloseArchive(junk);

  // A name longer than 255 bytes ends the scan; the members before it stay.
  Bytes good = CraftZip({Stored("a.txt", "A"), Stored(std::string(256, 'n'), "N"), Stored("c.txt", "C")}, {});
  WriteBytes("long.dat", good);
  Archive* longName = OpenArchive("long.dat");
  ASSERT_NE(longName, nullptr);
  // c.txt is whole but lies behind the overlong name. The scan does not search for a later header,
  // so that member is lost too.
  EXPECT_EQ(MemberNames(longName), std::vector<std::string>{"a.txt"});
  CloseArchive(longName);

  // A file cut inside a header.
  Bytes cut = CraftZip({Stored("a.txt", "A"), Stored("b.txt", "B")}, {});
  // The first member takes 30 bytes of header, 5 of name and 1 of data; 20 more bytes end the file
  // inside the second header, which needs 30.
  cut.resize(30 + 5 + 1 + 20);
  WriteBytes("cut.dat", cut);
  Archive* cutShort = OpenArchive("cut.dat");
  ASSERT_NE(cutShort, nullptr);
  EXPECT_EQ(MemberNames(cutShort), std::vector<std::string>{"a.txt"});

  // A compressed size that would carry the scan back past 4 GB to the start.
  Bytes loop = CraftZip({Stored("x", "")}, {});
  // The header and its one-letter name take 31 bytes, so the data starts at 31. Adding 4294967265
  // gives 2 to the power 32, which is 0 in 32 bits: a scan adding without a check would read the
  // first header again for ever. The size goes in at offset 18, the compressed size of a local
  // header.
  std::uint32_t back = 0u - 31u;
  std::memcpy(&loop[18], &back, 4);
  WriteBytes("loop.dat", loop);
  Archive* looping = OpenArchive("loop.dat");
  ASSERT_NE(looping, nullptr);
  EXPECT_EQ(MemberNames(looping), std::vector<std::string>{});
}

TEST_F(ArchiveFileTest, PositionsLengthsAndTheEndOfAMember) {
  Bytes text = TextLike(50000, 9);
  for (bool deflated : {false, true}) {
    SCOPED_TRACE(deflated ? "deflated" : "stored");
    // The same text goes through both methods, so the stored and the decoded path have to agree on
    // lengths, positions and errors.
    WriteBytes("vyr.dat", CraftZip({deflated ? Deflated("m", text) : RawMember{"m", 0, text, 50000}}, {}));
    ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
    ArchiveFile file;
    AssignFile(file, "m");
    ResetFile(file);
    ASSERT_EQ(ArchiveError, 0);
    EXPECT_EQ(file.handle, MemberHandle);
    EXPECT_EQ(file.mode, FileModeMember);
    EXPECT_EQ(FileLength(file), 50000);
    // The filler 0xEE shows which bytes a read left alone. From 49990 just 10 of the 100 bytes
    // asked for exist: the position stops at 50000, out[10] keeps its filler, and the short read
    // is no error.
    Bytes out(100, 0xEE);
    SeekFile(file, 49990);
    ReadBlock(file, out.data(), 100);
    EXPECT_EQ(ArchiveError, 0);
    EXPECT_EQ(FilePosition(file), 50000);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), Bytes(text.end() - 10, text.end()));
    EXPECT_EQ(out[10], 0xEE);
    // The length itself is a valid position, and a read there gives nothing without an error. One
    // further, 50001, is refused and leaves the position where it was.
    SeekFile(file, 50000);
    EXPECT_EQ(ArchiveError, 0);
    out.assign(4, 0xEE);
    ReadBlock(file, out.data(), 4);
    EXPECT_EQ(ArchiveError, 0);
    EXPECT_EQ(out, Bytes(4, 0xEE));
    EXPECT_EQ(FilePosition(file), 50000);
    SeekFile(file, 50001);
    EXPECT_EQ(ArchiveError, ArchiveSeekBeyondEnd);
    EXPECT_EQ(FilePosition(file), 50000);
    // Piece by piece, in steps that cross the window's wraps.
    SeekFile(file, 0);
    Bytes pieces;
    // Six steps of 7777 make 46662 bytes, so the seventh asks for 7777 and gets the last 3338.
    // ReadBlock is not asked how many bytes arrived, hence the trim to what is still missing
    // before the piece is added.
    for (std::uint32_t step = 7777; pieces.size() < text.size();) {
      Bytes piece(step);
      ReadBlock(file, piece.data(), step);
      ASSERT_EQ(ArchiveError, 0);
      piece.resize(std::min<std::size_t>(step, text.size() - pieces.size()));
      pieces.insert(pieces.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(pieces, text);
    CloseFile(file);
    EXPECT_EQ(ArchiveError, 0);
    EXPECT_EQ(file.handle, 0);
    EXPECT_EQ(file.mode, 0);
    // Without this the next round would find "m" in the archive still open from this one, since
    // the archive opened first wins.
    CloseAllArchives();
  }
}

TEST_F(ArchiveFileTest, ErrorCodesOfTheFileOperations) {
  Bytes text = TextLike(5000, 2);
  Bytes bad = {0x07, 0, 0, 0};  // block type 3
  Bytes stream = ZlibDeflate(text, 6, Z_DEFAULT_STRATEGY);
  Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  WriteBytes("vyr.dat", CraftZip({{"six", 6, Text("whatever"), 8}, {"bad", 8, bad, 100}, {"cut", 8, cut, 5000}}, {}));
  // The cut stream is the last data before the central directory, which
  // the decoder reads on into until the size says the data is used up.
  ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
  const struct {
    const char* name;
    std::int32_t error;
  } reads[] = {{"six", ArchiveBadMethod}, {"bad", ArchiveBadData}};
  // Neither fault shows when the file is opened: ResetFile succeeds, and the error comes with the
  // first read that needs the data. The failed read leaves the position at 0.
  for (auto [name, error] : reads) {
    ArchiveFile file;
    AssignFile(file, name);
    ResetFile(file);
    EXPECT_EQ(ArchiveError, 0) << name;
    Bytes out(8);
    ReadBlock(file, out.data(), 8);
    EXPECT_EQ(ArchiveError, error) << name;
    EXPECT_EQ(FilePosition(file), 0) << name;
  }
  // A record of zeros and one that was assigned but not opened are told apart. Handle 0 gives
  // ArchiveNotOpen, while the handle -1 that AssignFile sets gives DosFileNotOpen.
  ArchiveFile zeroed{};
  SeekFile(zeroed, 0);
  EXPECT_EQ(ArchiveError, ArchiveNotOpen);
  // The destination may be null here because the call is refused before any byte is written.
  ReadBlock(zeroed, nullptr, 1);
  EXPECT_EQ(ArchiveError, ArchiveNotOpen);
  CloseFile(zeroed);
  EXPECT_EQ(ArchiveError, ArchiveNotOpen);
  ArchiveFile assigned;
  AssignFile(assigned, "never opened");
  EXPECT_EQ(assigned.handle, -1);
  EXPECT_EQ(assigned.mode, FileModeAssigned);
  SeekFile(assigned, 0);
  EXPECT_EQ(ArchiveError, DosFileNotOpen);
  // A failed FileLength returns 0, the same as for an empty file, so a caller must look at
  // ArchiveError to tell them apart.
  EXPECT_EQ(FileLength(assigned), 0);
  EXPECT_EQ(ArchiveError, DosFileNotOpen);
  // Closing a null archive must report an error and leave the list of open archives alone.
  Archive* list = ArchiveList;
  CloseArchive(nullptr);
  EXPECT_EQ(ArchiveError, ArchiveNoArchive);
  EXPECT_EQ(ArchiveList, list);
  CloseAllArchives();
  ArchiveFile none;
  AssignFile(none, "six");
  ResetFile(none);
  EXPECT_EQ(ArchiveError, ArchiveFileNotFound);
}

TEST_F(ArchiveFileTest, ADecodedReadOfDataCutShortReportsItRanOut) {
  // Random bytes hardly shrink, so the whole stream is far longer than the 12000 bytes kept of it,
  // and the decoder is sure to run out before it has 30000.
  Bytes data = RandomBytes(30000, 4);
  Bytes stream = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  Bytes cut(stream.begin(), stream.begin() + 12000);
  Bytes zip = CraftZip({{"cut", 8, cut, 30000}}, {});
  // Header, the name "cut" and the data, and nothing after: with a central directory behind them,
  // the decoder would take its bytes for more of the stream.
  zip.resize(30 + 3 + cut.size());  // the file ends with the data
  WriteBytes("vyr.dat", zip);
  ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
  ArchiveFile file;
  AssignFile(file, "cut");
  ResetFile(file);
  Bytes out(30000);
  ReadBlock(file, out.data(), 30000);
  EXPECT_EQ(ArchiveError, ArchiveDataRanOut);
  // What was decoded before the data ran out does not count: the position has not moved.
  EXPECT_EQ(FilePosition(file), 0);
}

// A member checked whole: decoded once to its declared length and its CRC-32
// compared, whatever way its bytes fall short of what it was packed from.
TEST_F(ArchiveFileTest, CheckingAMemberDecodesItWholeAndComparesItsCrc) {
  const Bytes data = TextLike(200000, 9);
  const Bytes stream = ZlibDeflate(data, 9, Z_DEFAULT_STRATEGY);
  // The checksum covers the unpacked bytes, as ZIP records it, so the packed stream and the plain
  // data share one value.
  const auto crc = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  const Bytes text = Text("stored bytes");
  const auto textCrc = static_cast<std::uint32_t>(crc32(0, text.data(), static_cast<uInt>(text.size())));
  Bytes garbage = stream;
  // Overwrites the stream from byte 100 to byte 1999 and keeps its start intact, so decoding gets
  // going before it meets the damage. The stream must be longer than 2000 bytes for this.
  for (std::size_t k = 100; k < 2000; ++k) garbage[k] = static_cast<std::uint8_t>(k * 131);
  const std::uint32_t size = static_cast<std::uint32_t>(data.size());
  // A size one too large makes the decoder want a byte the stream does not have, so it runs out.
  // One too small decodes without complaint, but the CRC then covers one byte less and differs.
  // The stored member declared as 13 bytes has 12, and that too is reported as running out, before
  // any CRC.
  const struct {
    const char* what;
    RawMember member;
    bool fileEndsWithTheData;
    std::int32_t error;
  } cases[] = {
      {"deflated, whole", {"m", 8, stream, size, crc}, false, 0},
      {"stored, whole", {"m", 0, text, 12, textCrc}, false, 0},
      {"deflated, another crc", {"m", 8, stream, size, crc ^ 1}, false, ArchiveBadCrc},
      {"stored, another crc", {"m", 0, text, 12, textCrc + 1}, false, ArchiveBadCrc},
      {"deflated, declared longer than its stream", {"m", 8, stream, size + 1, crc}, false, ArchiveDataRanOut},
      {"deflated, declared shorter", {"m", 8, stream, size - 1, crc}, false, ArchiveBadCrc},
      {"deflated, the file cut in its data",
       {"m", 8, Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 2)), size, crc},
       true,
       ArchiveDataRanOut},
      {"stored, its sizes disagree", {"m", 0, text, 13, textCrc}, false, ArchiveDataRanOut},
      {"deflated, overwritten", {"m", 8, garbage, size, crc}, false, ArchiveBadData},
      {"an unknown method", {"m", 12, stream, size, crc}, false, ArchiveBadMethod},
  };
  for (const auto& c : cases) {
    Bytes zip = CraftZip({c.member}, {});
    // 30 bytes of header and 1 of name come before the data. Cutting right behind it removes the
    // central directory, and the scan must still list the member from its local header.
    if (c.fileEndsWithTheData) zip.resize(30 + 1 + c.member.data.size());
    WriteBytes("vyr.dat", zip);
    Archive* archive = OpenArchive("vyr.dat");
    ASSERT_TRUE(archive && archive->members) << c.what;
    // The member is checked straight from its list entry, with no ArchiveFile opened and no lookup
    // by name.
    const std::int32_t error = CheckMember(*archive, *archive->members);
    // Overwritten Deflate data may decode to other bytes rather than fail.
    if (c.error == ArchiveBadData)
      EXPECT_TRUE(error == ArchiveBadData || error == ArchiveBadCrc || error == ArchiveDataRanOut)
          << c.what << ": " << error;
    else
      EXPECT_EQ(error, c.error) << c.what;
    CloseArchive(archive);
  }
}

// Members are found through an index of their names, among many: letter
// case and separators alike, the first of a name wins.
TEST_F(ArchiveFileTest, MembersAreFoundByNameAmongVeryMany) {
  std::vector<RawMember> members;
  // Each member holds its own number as text, so a lookup that lands on a wrong member shows in
  // the content.
  for (int i = 0; i < 60000; ++i) members.push_back(Stored("d/m" + std::to_string(i), std::to_string(i)));
  // Once case and separators are ignored this is the name d/m7 again, at the very end of the
  // archive.
  members.push_back(Stored("D\\M7", "second of its name"));
  WriteBytes("many.dat", CraftZip(members, {}));
  Archive* archive = OpenArchive("many.dat");
  ASSERT_NE(archive, nullptr);
  // The first, the last and one between, and 7, the name that occurs twice.
  for (int i : {0, 7, 31415, 59999}) {
    const std::string name = "D\\m" + std::to_string(i);
    const MemberEntry* m = FindMember(*archive, name.c_str());
    ASSERT_NE(m, nullptr) << name;
    // The entry keeps the spelling of the archive. For 7 this tells "d/m7" from the later "D\M7",
    // which the searched name matches just as well.
    EXPECT_EQ(std::string(m->name), "d/m" + std::to_string(i));
    EXPECT_EQ(AsText(ReadMember(name.c_str())), std::to_string(i));
  }
  EXPECT_EQ(FindMember(*archive, "d/m60000"), nullptr);
  CloseArchive(archive);
}

// What reached the destination, for members whose data ends before their
// declared size: a stored member stops at the end of the archive file, a
// deflated one at the end of its stream (its position still moves on by the
// count, as the show's reads do).
TEST_F(ArchiveFileTest, ACountedReadTellsWhatReachedTheDestination) {
  const Bytes text = Text("seven b"), stream = ZlibDeflate(text, 9, Z_DEFAULT_STRATEGY);
  const std::vector<RawMember> members = {
      {"deflated", 8, stream, 100}, {"whole", 0, text, 7}, {"stored", 0, text, 100}};
  // The member "stored" comes last on purpose: once the central directory is cut off, its 7 bytes
  // end the file, though it declares 100.
  Bytes zip = CraftZip(members, {});
  std::size_t locals = 0;  // only the local headers and data remain
  for (const RawMember& m : members) locals += 30 + m.name.size() + m.data.size();
  zip.resize(locals);
  WriteBytes("vyr.dat", zip);
  WriteBytes("plain.bin", text);
  ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
  // From offset 3 the deflated member has 4 bytes left of its 7, yet its position moves by the
  // full count to 13. The member "whole" is cut to 5 bytes by its declared size and ends at 7, and
  // the ordinary file likewise moves by the 3 bytes it gave.
  const struct {
    const char* name;
    std::uint32_t offset, count, got, position;
  } cases[] = {
      {"deflated", 0, 50, 7, 50}, {"deflated", 3, 10, 4, 13}, {"whole", 2, 50, 5, 7},
      {"stored", 0, 100, 7, 7},   {"plain.bin", 4, 10, 3, 7},
  };
  for (const auto& c : cases) {
    ArchiveFile file;
    AssignFile(file, c.name);
    ResetFile(file);
    SeekFile(file, c.offset);
    Bytes out(c.count, 0xEE);
    EXPECT_EQ(ReadBlockCounted(file, out.data(), c.count), c.got) << c.name << " " << c.offset;
    EXPECT_EQ(ArchiveError, 0) << c.name;
    EXPECT_EQ(FilePosition(file), static_cast<std::int32_t>(c.position)) << c.name << " " << c.offset;
    // Compares just the bytes reported as delivered; what lies behind them in the buffer is left
    // open here.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + c.got), Bytes(text.begin() + c.offset, text.begin() + c.offset + c.got))
        << c.name << " " << c.offset;
    CloseFile(file);
  }
}

// A stored member's bytes are its data: a declared size beyond them gives the
// data and then nothing, never the next member's header.
TEST_F(ArchiveFileTest, AStoredMemberGivesNoByteBeyondItsData) {
  WriteBytes("vyr.dat", CraftZip({{"short", 0, Text("HELLO"), 60}, Stored("next", "world")}, {}));
  ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
  // Five bytes of data under a declared size of 60. From 3 two bytes are left, from 5 none. Offset
  // 40 can still be reached, being inside the declared size, but the read gives nothing and the
  // position stays at 40.
  const struct {
    std::uint32_t offset, count;
    const char* got;
  } cases[] = {{0, 60, "HELLO"}, {3, 10, "LO"}, {5, 10, ""}, {40, 20, ""}};
  for (const auto& c : cases) {
    ArchiveFile file;
    AssignFile(file, "short");
    ResetFile(file);
    // The length is the declared one, so it says more than a read of this member can give.
    EXPECT_EQ(FileLength(file), 60);
    SeekFile(file, c.offset);
    Bytes out(c.count, 0);
    const std::uint32_t got = ReadBlockCounted(file, out.data(), c.count);
    EXPECT_EQ(AsText(Bytes(out.begin(), out.begin() + got)), c.got) << c.offset;
    EXPECT_EQ(FilePosition(file), static_cast<std::int32_t>(c.offset + got)) << c.offset;
    CloseFile(file);
  }
  // The scan went on from the end of the data and not from the declared size, or it would have
  // missed this member.
  EXPECT_EQ(AsText(ReadMember("next")), "world");
}

// The scan counts the local headers it read against the end record's count:
// a damaged signature or an overlong name stops it early; an archive without
// an end record has no count to hold it to.
TEST_F(ArchiveFileTest, TheScanTellsWhenItEndsBeforeTheEndRecordsCount) {
  const Bytes intact = CraftZip({Stored("a", "AAAA"), Stored("b", "BB"), Stored("c", "C")}, {});
  Bytes flipped = intact;
  // Member a takes 30 bytes of header, 1 of name and 4 of data, so index 35 is the first byte of
  // the next header. That signature starts with the letter P, 0x50; 0x51 makes it unknown and the
  // scan stops after one member.
  flipped[30 + 1 + 4] = 0x51;  // the signature of member b
  Bytes longName = CraftZip({Stored("a", "AAAA"), Stored(std::string(256, 'n'), "N"), Stored("c", "C")}, {});
  Bytes noEnd = intact;
  // Keeps members a and b whole, 35 and 33 bytes, and drops c along with the central directory and
  // the end record. Two headers are found and the declared count is -1, which does not count as
  // ending early.
  noEnd.resize(30 + 1 + 4 + 30 + 1 + 2);
  const struct {
    const char* what;
    Bytes bytes;
    std::uint32_t found;
    std::int32_t declared;
    const char* text;  // "" when the archive did not end early
  } cases[] = {
      {"intact", intact, 3, 3, ""},
      {"a flipped signature", flipped, 1, 3, "the archive ends early: 1 of the 3 members its end record counts"},
      {"a name too long", longName, 1, 3, "the archive ends early: 1 of the 3 members its end record counts"},
      {"no end record", noEnd, 2, -1, ""},
      {"empty", CraftZip({}, {}), 0, 0, ""},
  };
  for (const auto& c : cases) {
    WriteBytes("x.dat", c.bytes);
    Archive* archive = OpenArchive("x.dat");
    ASSERT_NE(archive, nullptr) << c.what;
    EXPECT_EQ(archive->headersFound, c.found) << c.what;
    EXPECT_EQ(archive->membersDeclared, c.declared) << c.what;
    // An empty expected text stands for an archive that did not end early, so one field of the
    // table drives both this check and the wording check below.
    EXPECT_EQ(ArchiveEndedEarly(*archive), *c.text != 0) << c.what;
    if (*c.text) {
      char text[160];
      DescribeEarlyEnd(*archive, text, sizeof text);
      EXPECT_STREQ(text, c.text) << c.what;
    }
    CloseArchive(archive);
  }
}

// The headers are read through a window of the file: names and sizes that
// straddle its edges, and data far larger than it, read as they were written.
TEST_F(ArchiveFileTest, ManySmallMembersAndLargeOnesBetweenThemAllScan) {
  std::vector<RawMember> members;
  std::vector<std::string> names;
  for (int i = 0; i < 4000; ++i) {
    // Tails of 0 to 40 letters and data of 0 to 12 bytes keep shifting where the headers fall, so
    // that some of them straddle an edge of the window. Numbers 0, 997, 1994, 2991 and 3988 are
    // the large deflated members between them.
    std::string name = "m" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 41), 'x');
    if (i % 997 == 0) {
      members.push_back(Deflated(name, PictureLike(90000, static_cast<std::uint32_t>(i))));
    } else {
      members.push_back(Stored(name, std::string(static_cast<std::size_t>(i % 13), static_cast<char>('a' + i % 26))));
    }
    names.push_back(name);
  }
  WriteBytes("many.dat", CraftZip(members, {}));
  Archive* archive = OpenArchive("many.dat");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(MemberNames(archive), names);
  EXPECT_FALSE(ArchiveEndedEarly(*archive));
  // 997 and 2991 are deflated, the others stored, and 3999 is the last member of the archive.
  for (int i : {1, 997, 1500, 2991, 3999}) {
    const RawMember& m = members[static_cast<std::size_t>(i)];
    // A stored member's data is the expected content itself. A deflated one holds its packed
    // stream, so the picture is made again from the same seed.
    const Bytes expected = m.method == 0 ? m.data : PictureLike(90000, static_cast<std::uint32_t>(i));
    EXPECT_EQ(ReadMember(m.name.c_str()), expected) << m.name;
  }
}

// The stream of a member with a full flush at 65536: decoding can start there.
struct FlushedMember {
  Bytes data, stream;
  std::uint32_t flushAt;  // A of the flush point
};

// A full flush ends the output on a byte boundary and makes the compressor forget what came
// before. What follows refers to no earlier data, so decoding can start at flushAt with an empty
// window, which is what the checkpoints built from it rely on.
FlushedMember MakeFlushedMember() {
  FlushedMember m;
  m.data = TextLike(100000, 21);
  z_stream z{};
  // The negative window bits ask for a bare Deflate stream, without the zlib header and checksum,
  // as a ZIP member holds it.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound reckons with a single finishing call; the extra 64 bytes leave room for what the
  // flush in the middle adds.
  m.stream.resize(deflateBound(&z, m.data.size()) + 64);
  z.next_in = m.data.data();
  z.avail_in = 65536;
  z.next_out = m.stream.data();
  z.avail_out = static_cast<uInt>(m.stream.size());
  deflate(&z, Z_FULL_FLUSH);
  // Must be read between the two calls: at this moment the total is the offset of the first byte
  // after the flush.
  m.flushAt = static_cast<std::uint32_t>(z.total_out);
  // The input pointer is not set again, because zlib has already moved it past the first 65536
  // bytes.
  z.avail_in = static_cast<uInt>(m.data.size() - 65536);
  deflate(&z, Z_FINISH);
  m.stream.resize(z.total_out);
  deflateEnd(&z);
  return m;
}

// A checkpoint pairs an offset in the packed data with the count of bytes decoded before it. The
// other fields stay zero, so no window contents are saved with it.
Checkpoint Record(std::uint32_t a, std::uint32_t b, std::uint16_t d = 0) {
  Checkpoint c{};
  c.inputOffset = a;
  c.outputBase = b;
  c.windowPosition = d;
  return c;
}

// Gives the bases in list order, which lets the tests see both which records were kept and in what
// order they were linked.
std::vector<std::uint32_t> Bases(const MemberEntry* m) {
  std::vector<std::uint32_t> bases;
  for (const Checkpoint* c = m->checkpoints; c; c = c->next) bases.push_back(c->outputBase);
  return bases;
}

TEST_F(ArchiveFileTest, ReadsTheCheckpointIndexFromTheComment) {
  FlushedMember f = MakeFlushedMember();
  Bytes comment;
  // A repeated A is dropped; records for a name that matches no member are skipped.
  PutIndexBlock(comment, "NOWHERE", {Record(1, 1)});
  PutIndexBlock(comment, "DATA/BIG.BIN", {Record(f.flushAt, 65536), Record(f.flushAt, 99), Record(7, 7)});
  // Another spelling of the same name: its records go behind those of the earlier block. Offset 7
  // is already there, so the record with base 70 is dropped and just 8 is added.
  PutIndexBlock(comment, "data\\big.bin", {Record(8, 8), Record(7, 70)});
  PutIndexBlock(comment, "other", {Record(3, 3)});
  Bytes zip = CraftZip({{"data/big.bin", 8, f.stream, 100000}, Stored("other", "x"), Stored("OTHER", "y")}, comment);
  WriteBytes("vyr.dat", zip);
  Archive* archive = OpenArchive("vyr.dat");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(ArchiveError, 0);
  const MemberEntry* big = archive->members;
  EXPECT_EQ(Bases(big), (std::vector<std::uint32_t>{65536, 7, 8}));
  // Both members the name matches get the records.
  EXPECT_EQ(Bases(big->next), std::vector<std::uint32_t>{3});
  EXPECT_EQ(Bases(big->next->next), std::vector<std::uint32_t>{3});
  // Above the bogus records, the real one serves the read.
  EXPECT_EQ(ReadMember("data\\big.bin", 70000, 10000), Bytes(f.data.begin() + 70000, f.data.begin() + 80000));
}

TEST_F(ArchiveFileTest, IgnoresOtherCommentsAndDamagedIndexes) {
  FlushedMember f = MakeFlushedMember();
  Bytes longName;
  PutIndexBlock(longName, "m", {Record(f.flushAt, 65536)});
  // The block before this one is sound, so its record must survive even though reading the index
  // stops at this name.
  PutIndexBlock(longName, std::string(256, 'm'), {Record(5, 5)});
  Bytes pastEnd;
  PutIndexBlock(pastEnd, "m", {Record(f.flushAt, 65536)});
  pastEnd.pop_back();  // no end marker: the next record runs off the comment
  pastEnd.insert(pastEnd.end(), {1, 0, 0, 0, 2, 0, 0, 0});
  const struct {
    const char* what;
    Bytes comment;
    std::vector<std::uint32_t> bases;
  } cases[] = {
      {"no comment", {}, {}},
      {"a comment without OMZ", Text("made by vyr"), {}},
      {"a comment of two bytes", Text("OM"), {}},
      {"an index name longer than 255 bytes", longName, {65536}},
      {"a record running past the comment", pastEnd, {65536}},
  };
  // Damage costs the records from that point on and keeps those before it. The read at 70000 has
  // to succeed in each case, as a member without checkpoints is simply decoded from its start.
  for (const auto& c : cases) {
    WriteBytes("vyr.dat", CraftZip({{"m", 8, f.stream, 100000}}, c.comment));
    Archive* archive = OpenArchive("vyr.dat");
    ASSERT_NE(archive, nullptr) << c.what;
    EXPECT_EQ(Bases(archive->members), c.bases) << c.what;
    EXPECT_EQ(ReadMember("m", 70000, 100), Bytes(f.data.begin() + 70000, f.data.begin() + 70100)) << c.what;
    CloseArchive(archive);
  }
}

// Many members of one name and an index for it: each record is stored once
// and each member looks its own name up once, however many members share the
// name (in any spelling). Members of the same name share one list.
TEST_F(ArchiveFileTest, TheIndexCostsItsRecordsPlusItsMembersNotTheirProduct) {
  constexpr std::uint32_t Members = 20000, Records = 85, Odd = Members / 2;
  std::vector<Checkpoint> records;
  std::vector<std::uint32_t> bases;
  for (std::uint32_t i = 0; i < Records; ++i) {
    records.push_back(Record(100 + i, 1000 * i));
    bases.push_back(1000 * i);
  }
  Bytes comment;
  PutIndexBlock(comment, "a/b", records);
  PutIndexBlock(comment, "one", {Record(1, 1), Record(1, 2)});
  PutIndexBlock(comment, "A\\B", {Record(100, 7)});  // a repeated A for the same name
  std::vector<RawMember> members;
  // Member 10000 is the single "ONE"; the rest alternate between two spellings of one name, so
  // matching has to ignore case and separators at this scale too.
  for (std::uint32_t i = 0; i < Members; ++i) members.push_back(Stored(i == Odd ? "ONE" : i % 2 ? "a/b" : "A\\b", ""));
  WriteBytes("vyr.dat", CraftZip(members, comment));
  Archive* archive = OpenArchive("vyr.dat");
  ASSERT_NE(archive, nullptr);
  // 85 records for the shared name and 1 for "one"; both repeats are dropped. Storing them anew
  // for each of the 19999 members that share the name would take 1699915.
  EXPECT_EQ(LastCheckpointIndexWork.recordsStored, Records + 1);
  EXPECT_EQ(LastCheckpointIndexWork.nameLookups, Members);
  std::uint32_t index = 0;
  for (const MemberEntry* m = archive->members; m; m = m->next, ++index) {
    // For "one" the first record wins, with base 1, and the repeat with base 2 leaves no trace.
    const std::vector<std::uint32_t> expected = index == Odd ? std::vector<std::uint32_t>{1} : bases;
    ASSERT_EQ(Bases(m), expected) << index;
    ASSERT_EQ(m->checkpointCount, expected.size()) << index;
  }
  EXPECT_EQ(index, Members);
}

TEST_F(ArchiveFileTest, ResumesFromTheCheckpointWithTheGreatestBaseStrictlyBelowThePosition) {
  // The record at B = 0 is deliberately off by five (window position 5 with
  // nothing saved), so its output shows whether it was chosen.
  FlushedMember f = MakeFlushedMember();
  Bytes comment;
  PutIndexBlock(comment, "m", {Record(0, 0, 5), Record(f.flushAt, 65536)});
  WriteBytes("vyr.dat", CraftZip({{"m", 8, f.stream, 100000}}, comment));
  ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
  auto at = [&](std::size_t from) { return Bytes(f.data.begin() + from, f.data.begin() + from + 100); };
  // A base equal to the position does not qualify, so 65536 falls back to the record at 0 and
  // gives the bytes from 65531, five too early. One byte further on, the record at 65536 takes
  // over and the data is right.
  EXPECT_EQ(ReadMember("m", 65536, 100), at(65536 - 5));
  EXPECT_EQ(ReadMember("m", 65537, 100), at(65537));
  EXPECT_EQ(ReadMember("m", 99000, 100), at(99000));
}

TEST_F(ArchiveFileTest, ReadsArchivesWrittenByPythonZipfileAndByZip) {
  std::filesystem::create_directories("src/credz");
  const struct {
    const char* path;
    Bytes data;
  } files[] = {{"src/credz/mask.pcx", PictureLike(90000, 5)},
               {"src/readme.txt", TextLike(3000, 6)},
               {"src/noise.bin", RandomBytes(40000, 7)},
               {"src/empty", {}}};
  for (const auto& f : files) WriteBytes(f.path, f.data);
  // The archives come from other writers, so the scan is tested on headers that this project's own
  // writer did not make, both stored and deflated, and with an empty file among them.
  ASSERT_EQ(
      RunCommand(
          "python3 -c \"import zipfile\n"
          "for name, method in (('py-stored.zip', zipfile.ZIP_STORED), ('py-deflated.zip', zipfile.ZIP_DEFLATED)):\n"
          "  with zipfile.ZipFile(name, 'w', method, compresslevel=None) as z:\n"
          "    for p in ('src/credz/mask.pcx', 'src/readme.txt', 'src/noise.bin', 'src/empty'): z.write(p)\n\"")
          .code,
      0);
  // Recursion also stores an entry for each directory, which the scan has to step over on its way
  // to the files.
  ASSERT_EQ(RunCommand("zip -q -X -r zip-deflated.zip src && zip -q -X -0 -r zip-stored.zip src").code, 0);
  for (const char* archive : {"py-stored.zip", "py-deflated.zip", "zip-deflated.zip", "zip-stored.zip"}) {
    SCOPED_TRACE(archive);
    ASSERT_NE(OpenArchive(archive), nullptr);
    // Read with the plain files out of the way.
    std::filesystem::rename("src", "hidden");
    for (const auto& f : files) {
      std::string dosName = f.path;
      std::replace(dosName.begin(), dosName.end(), '/', '\\');
      EXPECT_EQ(ReadMember(dosName.c_str()), f.data) << f.path;
    }
    // The folder must be back under its own name before the next archive, whose round begins by
    // moving it away again.
    std::filesystem::rename("hidden", "src");
    CloseAllArchives();
  }
}

TEST_F(ArchiveFileTest, EveryCheckpointOfAPackedArchiveAgreesWithAWholeDecode) {
  ZipArchive zip;
  zip.Add("scene\\big.dvk", PictureLike(900000, 31));
  zip.Add("scene\\text.txt", TextLike(400000, 32));
  zip.Add("scene\\noise.bin", RandomBytes(150000, 33));
  zip.Add("small.bin", RandomBytes(1000, 34));
  zip.Add("stored.bin", TextLike(200000, 35), false);
  ASSERT_TRUE(WriteZipArchive("packed.dat", zip));
  ASSERT_EQ(RunCommand("unzip -tq packed.dat > /dev/null").code, 0);
  Archive* archive = OpenArchive("packed.dat");
  ASSERT_NE(archive, nullptr);
  // Runs in step with the list, which works because the scan gives the members in the order they
  // were added.
  std::size_t i = 0;
  for (const MemberEntry* m = archive->members; m; m = m->next, ++i) {
    const Bytes& data = zip.members[i].bytes;
    SCOPED_TRACE(m->name);
    // Checkpoints are expected just for deflated members above the size limit. A stored member can
    // be read from any offset without them, whatever its size.
    bool large = zip.members[i].deflated && data.size() > ZipLargeMember;
    EXPECT_EQ(m->checkpoints != nullptr, large);
    for (const Checkpoint* c = m->checkpoints; c; c = c->next) {
      // No window is saved, so decoding from here with an empty one must already give the right
      // bytes.
      EXPECT_EQ(c->windowDataSize, 0);
      EXPECT_EQ(c->windowPosition, 0);
      Bytes out(data.size() - c->outputBase);
      // Asks for all bytes from the checkpoint's base to the member's end. The checkpoint is
      // handed to Inflate directly, so this tests each one and not the one a read would choose.
      InflateRequest request{c->outputBase, static_cast<std::uint32_t>(out.size()), out.data(), 0};
      ASSERT_EQ(Inflate(archive->file, m->dataOffset, m->compressedSize, m->method, c, request), InflateDone);
      ASSERT_EQ(out, Bytes(data.begin() + c->outputBase, data.end())) << c->outputBase;
    }
    // Reads at offsets all over the member agree with the whole.
    std::mt19937 random(static_cast<std::uint32_t>(i));
    for (int k = 0; k < 20; ++k) {
      // The remainder keeps the start inside the member, and none of the five is empty. The count
      // may reach beyond the end, so the expected bytes are cut off there. The generator is seeded
      // with the member's index, so a failure comes back on the next run.
      std::uint32_t from = random() % data.size();
      std::uint32_t count = random() % 70000;
      Bytes expected(data.begin() + from, data.begin() + std::min<std::size_t>(data.size(), from + count));
      ASSERT_EQ(ReadMember(m->name, from, count), expected) << from << " " << count;
    }
  }
  // Without this count a scan that stopped early would pass, having checked fewer members.
  EXPECT_EQ(i, zip.members.size());
}

}  // namespace
