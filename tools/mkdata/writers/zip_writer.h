// ZIP archives as the show reads them: local headers with the sizes filled in,
// real CRC-32s, a central directory and end record that other ZIP tools accept,
// Deflate through zlib, and the "OMZ" checkpoint index in the archive comment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ZipMember {
  std::string name;  // "\" or "/" separates folders; the archive holds "/"
  std::vector<std::uint8_t> bytes;
  bool deflated = true;
};

struct ZipArchive {
  std::vector<ZipMember> members;  // in archive order

  void Add(std::string name, std::vector<std::uint8_t> bytes, bool deflated = true) {
    members.push_back({std::move(name), std::move(bytes), deflated});
  }
};

// The reader looks for the end record in the last 1500 bytes only.
constexpr std::size_t ZipMaxComment = 1500 - 22;
// Deflated members longer than this get checkpoints; the spacing between them
// is never below it, so the full flushes cost little.
constexpr std::uint32_t ZipCheckpointMinSpacing = 32768;
constexpr std::uint32_t ZipLargeMember = 2 * ZipCheckpointMinSpacing;

struct ZipLayout {
  std::vector<std::uint8_t> bytes;      // the whole archive
  std::uint32_t checkpointSpacing = 0;  // input bytes between checkpoints; 0: none
  std::size_t checkpoints = 0;
  std::size_t commentSize = 0;
};

// The spacing of checkpoints in the large deflated members: the smallest
// multiple of 4096, at least ZipCheckpointMinSpacing, whose index fits the
// comment. 0 when no member is large. Members that cannot all get one
// checkpoint are left out smallest first (indexed[i] says which are kept).
std::uint32_t ChooseCheckpointSpacing(const std::vector<ZipMember>& members, std::vector<bool>* indexed);

// Lays out the archive in memory; false with the reason in *error.
bool BuildZipArchive(const std::vector<ZipMember>& members, ZipLayout* layout, std::string* error);

// Builds the archive, writes it to path and reads it back with the show's own
// archive layer and decoder: every member whole and from every checkpoint.
// Prints the reason and returns false on failure.
bool WriteZipArchive(const std::string& path, const ZipArchive& archive);
