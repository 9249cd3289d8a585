// The Deflate decoder (RFC 1951) behind deflated archive members. It decodes
// into a 32 KB sliding window, throws away output before the wanted position,
// hands over the wanted bytes and stops as soon as it has them; it can start
// from a Checkpoint instead of from the member's first byte.
#pragma once
#include <cstdint>

#include "archive/archive_file.h"
#include "host/dos_file.h"

constexpr std::int32_t InflateDone = 0;         // request satisfied, or the stream ended
constexpr std::int32_t InflateDataRanOut = -2;  // the compressed data ended first
constexpr std::int32_t InflateBadData = -3;
constexpr std::int32_t InflateNoMemory = -4;   // no memory for the window
constexpr std::int32_t InflateBadMethod = -5;  // method other than 8

constexpr std::uint32_t InflateWindowSize = 32768;
constexpr std::int32_t MethodDeflated = 8;

struct InflateRequest {
  std::uint32_t target;  // first wanted position of the member's uncompressed data
  std::uint32_t count;   // how many bytes are wanted
  std::uint8_t* destination;
  std::uint32_t delivered;  // set by Inflate
};

// Decodes the member whose data starts at dataOffset in file. A null
// checkpoint starts at the member's first byte.
std::int32_t Inflate(DosHandle file, std::uint32_t dataOffset, std::uint32_t compressedSize, std::int32_t method,
                     const Checkpoint* checkpoint, InflateRequest& request);

// Takes each stretch of the wanted bytes as it is decoded, in order; false
// stops the decoding (Inflate then returns InflateDone with what was handed).
using InflateSink = bool (*)(void* context, const std::uint8_t* bytes, std::uint32_t count);
// Inflate handing the wanted bytes to the sink instead of a destination, so a
// range of any length is decoded in one pass and in the window's memory alone.
std::int32_t InflateToSink(DosHandle file, std::uint32_t dataOffset, std::uint32_t compressedSize, std::int32_t method,
                           const Checkpoint* checkpoint, InflateRequest& request, InflateSink sink, void* context);
