// Whole files in the shared StreamBuffer.
#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/memory_stream.h"
#include "archive_test_support.h"

namespace {

// Exercises streams that keep only a size and a position of their own while their bytes sit in one
// buffer shared by all of them. Each test writes files, opens them by name and compares what reads
// and seeks return with the source bytes. The buffer is allocated in set-up, after the base
// fixture's, so it is there before a test opens a stream.
class MemoryStreamTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    AllocateStreamBuffer();
  }
};

Bytes Read(MemoryStream& s, std::int32_t count) {
  // The 0xEE filler differs from the zeros expected outside a file, so a byte that StreamRead
  // leaves unwritten shows up.
  Bytes out(static_cast<std::size_t>(count), 0xEE);
  StreamRead(s, out.data(), count);
  return out;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(MemoryStreamTest, ReadsInOrderAndFromASeekPosition) {
  Bytes hundred = RandomBytes(100, 1);
  WriteBytes("hundred.bin", hundred);
  // Starting from -1 shows that opening sets both fields itself.
  MemoryStream s{-1, -1};
  OpenMemoryStream(s, "hundred.bin");
  EXPECT_EQ(s.size, 100);
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(Read(s, 3), Bytes(hundred.begin(), hundred.begin() + 3));
  EXPECT_EQ(Read(s, 2), Bytes(hundred.begin() + 3, hundred.begin() + 5));
  StreamSeek(s, 90);
  EXPECT_EQ(Read(s, 10), Bytes(hundred.begin() + 90, hundred.end()));
  EXPECT_EQ(s.position, 100);
  CloseMemoryStream(s);
}

TEST_F(MemoryStreamTest, BytesOutsideTheFileReadAsZeros) {
  Bytes hundred = RandomBytes(100, 2);
  WriteBytes("hundred.bin", hundred);
  MemoryStream s;
  OpenMemoryStream(s, "hundred.bin");
  StreamSeek(s, 95);
  // From 95 in a 100-byte file come five real bytes, then five zeros; the position still advances
  // by the full 10.
  EXPECT_EQ(Read(s, 10), Cat(Bytes(hundred.begin() + 95, hundred.end()), Bytes(5, 0)));
  EXPECT_EQ(s.position, 105);
  EXPECT_EQ(Read(s, 4), Bytes(4, 0));
  StreamSeek(s, -3);
  // Offsets -3 to -1 give zeros, then file bytes 0 and 1 follow in the same read.
  EXPECT_EQ(Read(s, 5), Cat(Bytes(3, 0), Bytes(hundred.begin(), hundred.begin() + 2)));
  // Far beyond the buffer, not only beyond the file.
  StreamSeek(s, StreamBufferSize + 1000);
  EXPECT_EQ(Read(s, 8), Bytes(8, 0));
  // Position plus count passes INT32_MAX here, so an end computed in 32 signed bits would
  // overflow.
  StreamSeek(s, INT32_MAX - 4);
  EXPECT_EQ(Read(s, 8), Bytes(8, 0));
  Bytes untouched = Read(s, 0);
  EXPECT_TRUE(untouched.empty());
}

TEST_F(MemoryStreamTest, ANewFileReplacesTheOldAndAMissingOneIsEmpty) {
  Bytes first = RandomBytes(300, 3), second = RandomBytes(200, 4);
  WriteBytes("first.bin", first);
  WriteBytes("second.bin", second);
  MemoryStream a, b, missing;
  OpenMemoryStream(a, "first.bin");
  OpenMemoryStream(b, "second.bin");
  EXPECT_EQ(Read(a, 200), second);  // the shared buffer holds the newest file
  OpenMemoryStream(missing, "nowhere.bin");
  EXPECT_EQ(missing.size, 0);
  EXPECT_EQ(missing.position, 0);
  EXPECT_EQ(Read(b, 200), second);  // the buffer keeps the previous bytes
}

TEST_F(MemoryStreamTest, AFileLargerThanTheBufferIsCut) {
  Bytes big = TextLike(600000, 5);
  WriteBytes("big.txt", big);
  WriteBytes("vyr.dat", CraftZip({{"packed\\big.txt", 8, ZlibDeflate(big, 6, Z_DEFAULT_STRATEGY), 600000}}, {}));
  ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
  // The first name is the plain file, the second the deflated member under another case and
  // separator; both must be cut alike.
  for (const char* name : {"big.txt", "PACKED/BIG.TXT"}) {
    SCOPED_TRACE(name);
    MemoryStream s;
    OpenMemoryStream(s, name);
    EXPECT_EQ(s.size, StreamBufferSize);
    EXPECT_EQ(Read(s, StreamBufferSize), Bytes(big.begin(), big.begin() + StreamBufferSize));
    StreamSeek(s, StreamBufferSize - 4);
    // The source has bytes past the cut, yet the last four must read as zeros.
    EXPECT_EQ(Read(s, 8), Cat(Bytes(big.begin() + StreamBufferSize - 4, big.begin() + StreamBufferSize), Bytes(4, 0)));
  }
}

TEST_F(MemoryStreamTest, ReadsADeflatedMemberWhole) {
  Bytes picture = PictureLike(230000, 6);
  WriteBytes("vyr.dat", CraftZip({{"credz\\pic.dvk", 8, ZlibDeflate(picture, 9, Z_DEFAULT_STRATEGY), 230000}}, {}));
  ASSERT_NE(OpenArchive("vyr.dat"), nullptr);
  MemoryStream s;
  OpenMemoryStream(s, "credz\\pic.dvk");
  EXPECT_EQ(s.size, 230000);
  EXPECT_EQ(Read(s, 230000), picture);
}

}  // namespace
