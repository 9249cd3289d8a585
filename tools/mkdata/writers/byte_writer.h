// Little-endian byte building, shared by every file-format writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ByteWriter {
  std::vector<std::uint8_t> bytes;

  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void F32(float v);
  void Bytes(const void* data, std::size_t count);
  void Bytes(const std::vector<std::uint8_t>& data) { Bytes(data.data(), data.size()); }
  void Zeros(std::size_t count) { bytes.insert(bytes.end(), count, 0); }
  // text, cut or padded with zero bytes to exactly width bytes
  void FixedText(std::string_view text, std::size_t width);
  // text followed by one zero byte
  void CText(std::string_view text);
  std::size_t Size() const { return bytes.size(); }
  void PatchU16(std::size_t offset, std::uint16_t v);
  void PatchU32(std::size_t offset, std::uint32_t v);
};

// Writes the bytes to path; on failure prints the reason and returns false.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
