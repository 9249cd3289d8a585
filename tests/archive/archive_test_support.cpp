/*
 * Sets up a scratch folder and builds the inputs the archive tests feed to the decoder and the
 * file layer. The data generators depend on size and seed alone, so a failing case repeats
 * exactly. Raw streams come from zlib, or bit by bit from BitWriter for shapes zlib would not
 * produce. InflateBytes passes a stream through a temporary file, because the decoder reads from a
 * descriptor. ZIP archives and index comments are put together as byte vectors, which a test
 * writes to disk itself.
 */
#include "archive_test_support.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "archive/inflate.h"
#include "writers/byte_writer.h"

void ArchiveTest::SetUp() {
  // Saved before the first assertion, since gtest runs TearDown even after a fatal failure here.
  previous_ = std::filesystem::current_path();
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/vyr-archive-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  std::filesystem::current_path(dir_);
}

void ArchiveTest::TearDown() {
  // Archives are closed before their files go, and the process leaves the folder before it is
  // removed.
  CloseAllArchives();
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(dir_);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_TRUE(out.good()) << path;
}

// A missing file gives an empty result, just as an empty one does.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes TextLike(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"shroom",    "vyr",   "demo", "tracker", "pattern", "row",   "raster",
                                      "spline",    "mask",  "blur", "flash",   "the",     "a",     "of",
                                      "letterbox", "frame", "tick", "cue",     "scene",   "pixel", "zoom"};
  std::mt19937 random(seed);
  Bytes out;
  // The longest word and its separator take 10 bytes, so the last round ends at most 9 past size
  // and never reallocates.
  out.reserve(size + 16);
  while (out.size() < size) {
    const char* w = words[random() % std::size(words)];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    out.push_back(random() % 11 == 0 ? '\n' : ' ');
  }
  out.resize(size);
  return out;
}

Bytes PictureLike(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  // Rows of 640 little-endian 5-6-5 pixels. At x 100, y 32: r = 5 + 2 = 7, g = 13 or 14, b = 2;
  // with g = 13 the pixel is 39A2h, stored as A2 39. An odd size leaves the last byte zero.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    std::uint32_t x = (i / 2) % 640, y = (i / 2) / 640;
    std::uint32_t r = (x / 20 + y / 16) & 31, g = ((x + y) / 10 + random() % 2) & 63, b = (y / 12) & 31;
    std::uint16_t pixel = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
    out[i] = static_cast<std::uint8_t>(pixel);
    out[i + 1] = static_cast<std::uint8_t>(pixel >> 8);
  }
  return out;
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

Bytes ZlibDeflate(const Bytes& data, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  // Room for the whole stream, so that one Z_FINISH call can reach Z_STREAM_END.
  Bytes out(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void BitWriter::Put(std::uint32_t value, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    // A byte is added only when a bit needs it, so no empty byte trails. Put(1, 1) then Put(2, 2)
    // gives 05h.
    if (used == 0) bytes.push_back(0);
    bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << used);
    used = (used + 1) & 7;
  }
}

void BitWriter::PutCode(std::uint32_t code, std::uint32_t length) {
  for (std::uint32_t i = length; i-- > 0;) Put(code >> i & 1, 1);
}

std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths) {
  std::uint32_t count[17] = {}, next[17] = {};
  for (auto l : lengths) ++count[l];
  // Unused symbols have no code; counting them would shift every code after. Lengths {1, 2, 2}
  // give the codes 0, 10b and 11b. Lengths must not exceed 16.
  count[0] = 0;
  for (int l = 1, code = 0; l <= 16; ++l) {
    code = (code + static_cast<int>(count[l - 1])) << 1;
    next[l] = static_cast<std::uint32_t>(code);
  }
  std::vector<std::uint32_t> codes(lengths.size());
  for (std::size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

void PutDynamicHeader(BitWriter& w, bool last, const std::vector<std::uint8_t>& literalLengths,
                      const std::vector<std::uint8_t>& distanceLengths) {
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  // Code lengths 0 to 12 get 4 bits, 13 to 18 get 5: a complete code.
  std::vector<std::uint8_t> clLengths(19);
  // 13 codes of 4 bits fill 26/32 of the code space, 6 codes of 5 bits the other 6/32.
  for (int s = 0; s < 19; ++s) clLengths[s] = s <= 12 ? 4 : 5;
  auto clCodes = CanonicalCodes(clLengths);
  w.Put(last, 1);
  w.Put(2, 2);
  // Needs at least 257 literal lengths, and below at least one distance length, or the unsigned
  // subtraction wraps.
  w.Put(static_cast<std::uint32_t>(literalLengths.size() - 257), 5);
  w.Put(static_cast<std::uint32_t>(distanceLengths.size() - 1), 5);
  w.Put(19 - 4, 4);
  for (int i = 0; i < 19; ++i) w.Put(clLengths[order[i]], 3);
  // Lengths must stay within 0 to 15: symbols 16 to 18 are repeat codes that need extra bits.
  for (auto l : literalLengths) w.PutCode(clCodes[l], clLengths[l]);
  for (auto l : distanceLengths) w.PutCode(clCodes[l], clLengths[l]);
}

InflateResult InflateBytes(const Bytes& stream, std::uint32_t target, std::uint32_t count, const Checkpoint* checkpoint,
                           std::uint32_t compressedSize, std::int32_t method, bool throughSink) {
  char path[] = "/tmp/vyr-stream-XXXXXX";
  int fd = mkstemp(path);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  // The default argument stands for the real stream size; another value lets a test claim a
  // different one.
  if (compressedSize == UINT32_MAX - 2) compressedSize = static_cast<std::uint32_t>(stream.size());
  InflateResult r;
  if (throughSink) {
    InflateRequest request{target, count, nullptr, 0};
    // The lambda captures nothing; the output vector reaches it through the context pointer.
    auto keep = [](void* context, const std::uint8_t* bytes, std::uint32_t n) {
      static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + n);
      return true;
    };
    r.result = InflateToSink(fd, 0, compressedSize, method, checkpoint, request, keep, &r.out);
    EXPECT_EQ(request.delivered, r.out.size());
  } else {
    r.out.assign(count, 0);
    InflateRequest request{target, count, r.out.data(), 0};
    r.result = Inflate(fd, 0, compressedSize, method, checkpoint, request);
    // Cut to what was delivered, so a failed decode shows just the bytes that came before the
    // failure.
    r.out.resize(request.delivered);
  }
  close(fd);
  unlink(path);
  return r;
}

Bytes CraftZip(const std::vector<RawMember>& members, const Bytes& comment) {
  ByteWriter w, central;
  for (const RawMember& m : members) {
    // Taken before the local header is written, because the central entry must point at that
    // header.
    std::uint32_t offset = static_cast<std::uint32_t>(w.Size());
    for (ByteWriter* out : {&w, &central}) {
      out->U32(out == &w ? 0x04034B50 : 0x02014B50);
      if (out == &central) out->U16(20);
      out->U16(20);
      out->U16(0);
      out->U16(m.method);
      out->U32(0);
      out->U32(m.crc);
      // The compressed size follows the data, while the uncompressed size and CRC are whatever the
      // test gives, right or wrong.
      out->U32(static_cast<std::uint32_t>(m.data.size()));
      out->U32(m.uncompressedSize);
      out->U16(static_cast<std::uint16_t>(m.name.size()));
      out->U16(0);
      if (out == &central) {
        out->Zeros(8);
        out->U32(offset);
      }
      out->Bytes(m.name.data(), m.name.size());
    }
    w.Bytes(m.data);
  }
  std::uint32_t centralOffset = static_cast<std::uint32_t>(w.Size());
  w.Bytes(central.bytes);
  w.U32(0x06054B50);
  w.Zeros(4);
  w.U16(static_cast<std::uint16_t>(members.size()));
  w.U16(static_cast<std::uint16_t>(members.size()));
  w.U32(static_cast<std::uint32_t>(central.Size()));
  w.U32(centralOffset);
  w.U16(static_cast<std::uint16_t>(comment.size()));
  w.Bytes(comment);
  return w.bytes;
}

void PutIndexBlock(Bytes& comment, const std::string& name, const std::vector<Checkpoint>& records) {
  ByteWriter w;
  // The signature opens the comment once; further calls append blocks for more members.
  if (comment.empty()) w.Bytes("OMZ", 3);
  w.CText(name);
  for (const Checkpoint& c : records) {
    w.U32(c.inputOffset);
    w.U32(c.outputBase);
    // Bit buffer in the low 16 bits, bit count above: 1Fh with 5 bits gives 0005001Fh.
    w.U32(c.bitBuffer | static_cast<std::uint32_t>(c.bitCount) << 16);
    w.U16(c.windowPosition);
    w.U16(c.windowDataSize);
    w.Bytes(c.windowData, c.windowDataSize);
  }
  w.U8(0xFF);
  comment.insert(comment.end(), w.bytes.begin(), w.bytes.end());
}

Bytes ReadMember(const char* name, std::uint32_t position, std::uint32_t count) {
  ArchiveFile file;
  AssignFile(file, name);
  ResetFile(file);
  EXPECT_EQ(ArchiveError, 0) << name;
  auto length = static_cast<std::uint32_t>(FileLength(file));
  SeekFile(file, position);
  EXPECT_EQ(ArchiveError, 0) << name << " at " << position;
  // Compared without adding, since position + count would overflow with the default count. Length
  // 100 and position 40 give 60. The position must not lie past the length.
  if (count > length - position) count = length - position;
  Bytes out(count);
  ReadBlock(file, out.data(), count);
  EXPECT_EQ(ArchiveError, 0) << name << " at " << position;
  // Sized by how far the file position moved, so a short read gives a short result.
  out.resize(static_cast<std::uint32_t>(FilePosition(file)) - position);
  CloseFile(file);
  return out;
}
