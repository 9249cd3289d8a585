// Shared helpers of the archive tests: a scratch folder to work in, data with
// the character of the show's files, raw Deflate streams made by zlib and a
// bit writer for crafting streams by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_file.h"

using Bytes = std::vector<std::uint8_t>;

// Each test runs in a fresh empty folder (the current directory), and leaves
// no archive open behind it.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dir_;
  std::string previous_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
// Runs a shell command; returns its exit status.

// Words and line breaks: compresses well, with many long matches.
Bytes TextLike(std::size_t size, std::uint32_t seed);
// Smooth 16-bit pixels with some noise: the pictures of the show.
Bytes PictureLike(std::size_t size, std::uint32_t seed);
Bytes RandomBytes(std::size_t size, std::uint32_t seed);

// A raw Deflate stream (no zlib header) of data.
Bytes ZlibDeflate(const Bytes& data, int level, int strategy);

// Least significant bit first, as Deflate packs its bits.
struct BitWriter {
  Bytes bytes;
  std::uint32_t used = 0;  // bits used in the last byte
  void Put(std::uint32_t value, std::uint32_t count);
  // A Huffman code, most significant bit first.
  void PutCode(std::uint32_t code, std::uint32_t length);
};

// Canonical Huffman codes for the lengths (RFC 1951, 3.2.2).
std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths);

// Writes a dynamic block header for these literal/length and distance code
// lengths (each length sent as its own code-length symbol).
void PutDynamicHeader(BitWriter& w, bool last, const std::vector<std::uint8_t>& literalLengths,
                      const std::vector<std::uint8_t>& distanceLengths);

// Decodes the raw stream in a file of its own with Inflate, or with
// InflateToSink into a sink that keeps the bytes.
struct InflateResult {
  std::int32_t result;
  Bytes out;
};
InflateResult InflateBytes(const Bytes& stream, std::uint32_t target, std::uint32_t count,
                           const Checkpoint* checkpoint = nullptr, std::uint32_t compressedSize = UINT32_MAX - 2,
                           std::int32_t method = 8, bool throughSink = false);

// A ZIP archive put together by hand, for the reader's edge cases.
struct RawMember {
  std::string name;
  std::uint16_t method;
  Bytes data;  // as stored in the archive
  std::uint32_t uncompressedSize;
  std::uint32_t crc = 0;  // as the headers give it
};
Bytes CraftZip(const std::vector<RawMember>& members, const Bytes& comment);

// One "OMZ" index block: name, records, end marker.
void PutIndexBlock(Bytes& comment, const std::string& name, const std::vector<Checkpoint>& records);

// The whole of a member, read through the file layer in one ReadBlock.
Bytes ReadMember(const char* name, std::uint32_t position = 0, std::uint32_t count = UINT32_MAX);
