#include "archive/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_file.h"

std::uint8_t* StreamBuffer = nullptr;

namespace {
std::vector<std::string> NotFound;
}  // namespace

const std::vector<std::string>& StreamsNotFound() { return NotFound; }

void ForgetStreamsNotFound() { NotFound.clear(); }

void AllocateStreamBuffer() {
  if (!StreamBuffer) StreamBuffer = new std::uint8_t[StreamBufferSize]();
}

void OpenMemoryStream(MemoryStream& stream, const char* name) {
  ArchiveFile file;
  AssignFile(file, name);
  ResetFile(file);
  if (ArchiveError == ArchiveFileNotFound && std::find(NotFound.begin(), NotFound.end(), name) == NotFound.end())
    NotFound.emplace_back(name);
  // A file larger than the buffer keeps only what fits.
  std::int32_t size = std::clamp(FileLength(file), 0, StreamBufferSize);
  SeekFile(file, 0);
  ReadBlock(file, StreamBuffer, static_cast<std::uint32_t>(size));
  CloseFile(file);
  stream.size = size;
  stream.position = 0;
}

void StreamRead(MemoryStream& stream, void* destination, std::int32_t count) {
  if (count <= 0) return;
  auto* out = static_cast<std::uint8_t*>(destination);
  // Copy the part that lies inside the file and zero the rest, so that a loader
  // following a damaged header never reads past the buffer.
  std::int64_t from = stream.position;
  std::int64_t to = from + count;
  std::int64_t validFrom = std::clamp<std::int64_t>(from, 0, stream.size);
  std::int64_t validTo = std::clamp<std::int64_t>(to, 0, stream.size);
  std::memset(out, 0, static_cast<std::size_t>(count));
  if (validTo > validFrom)
    std::memcpy(out + (validFrom - from), StreamBuffer + validFrom, static_cast<std::size_t>(validTo - validFrom));
  stream.position = static_cast<std::int32_t>(std::min<std::int64_t>(to, INT32_MAX));
}

void StreamSeek(MemoryStream& stream, std::int32_t position) { stream.position = position; }

void CloseMemoryStream(MemoryStream&) {}
