/*
 * Appends values to one growing vector, low byte first, overwrites earlier bytes in place, and
 * saves a finished vector to disk.
 */
#include "writers/byte_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void ByteWriter::F32(float v) {
  // Copies the bit pattern without converting the value: 1.0f becomes 0x3f800000, stored as 00 00
  // 80 3f.
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

void ByteWriter::Bytes(const void* data, std::size_t count) {
  auto* p = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + count);
}

void ByteWriter::FixedText(std::string_view text, std::size_t width) {
  // n never exceeds width, so width - n can't wrap; text that fills the width gets no closing
  // zero.
  std::size_t n = text.size() < width ? text.size() : width;
  Bytes(text.data(), n);
  Zeros(width - n);
}

void ByteWriter::CText(std::string_view text) {
  Bytes(text.data(), text.size());
  U8(0);
}

void ByteWriter::PatchU16(std::size_t offset, std::uint16_t v) {
  // The bytes must already have been appended: at() throws past the end and never grows the
  // vector.
  bytes.at(offset) = static_cast<std::uint8_t>(v);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

void ByteWriter::PatchU32(std::size_t offset, std::uint32_t v) {
  PatchU16(offset, static_cast<std::uint16_t>(v));
  PatchU16(offset + 2, static_cast<std::uint16_t>(v >> 16));
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so the file is closed even after a short write, and a failed final flush
  // counts as failure.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::fprintf(stderr, "%s: write failed: %s\n", path.c_str(), std::strerror(errno));
  return ok;
}
