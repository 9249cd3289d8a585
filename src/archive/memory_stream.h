// Whole files in memory: a loader opens a stream on a name, the file is read at
// once into the one shared StreamBuffer, and the loader parses from there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t StreamBufferSize = 512000;

// Holds the bytes of the file most recently opened as a stream.
extern std::uint8_t* StreamBuffer;

struct MemoryStream {
  std::int32_t size;
  std::int32_t position;
};

void AllocateStreamBuffer();  // start-up step

// A name found neither as a file nor in an open archive gives an empty stream,
// and is kept in StreamsNotFound (each name once, in the order first asked for).
void OpenMemoryStream(MemoryStream& stream, const char* name);
const std::vector<std::string>& StreamsNotFound();
// Empties that list: the data read again are asked for anew.
void ForgetStreamsNotFound();
// Bytes outside the file (before 0 or at and past size) read as zeros.
void StreamRead(MemoryStream& stream, void* destination, std::int32_t count);
void StreamSeek(MemoryStream& stream, std::int32_t position);
void CloseMemoryStream(MemoryStream& stream);
