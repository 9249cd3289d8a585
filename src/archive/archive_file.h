// File access by name: ordinary files first, then the members of the open ZIP
// archives. One byte-oriented handle, ArchiveFile, stands for either kind.
#pragma once
#include <cstdint>

#include "host/dos_file.h"

struct Archive;
struct MemberEntry;
struct Checkpoint;

// The last error of the layer; 0 means none. Most operations clear it first.
extern std::int32_t ArchiveError;

constexpr std::int32_t ArchiveFileNotFound = 2;
constexpr std::int32_t ArchiveNoArchive = 300;
constexpr std::int32_t ArchiveNoMemory = 302;
constexpr std::int32_t ArchiveNotOpen = 303;
constexpr std::int32_t ArchiveSeekBeyondEnd = 304;
constexpr std::int32_t ArchiveDataRanOut = 310;
constexpr std::int32_t ArchiveBadData = 311;
constexpr std::int32_t ArchiveBadMethod = 312;

constexpr std::int32_t FileModeAssigned = 0xD7B0;
constexpr std::int32_t FileModeMember = 0xD7B4;
constexpr std::int32_t FileModeOrdinary = 0xD7B1;  // the platform's read-only mode
constexpr std::int32_t MemberHandle = 0xFFFF;

struct ArchiveFile {
  std::int32_t handle;  // -1 assigned, 0FFFFh member, platform handle, or 0
  std::int32_t mode;
  char name[256];
  // Member state, for an open member.
  Archive* archive;
  std::int32_t method;
  std::uint32_t dataOffset;
  std::uint32_t compressedSize;
  std::uint32_t uncompressedSize;
  std::uint32_t position;
  const Checkpoint* checkpoints;
};

Archive* OpenArchive(const char* name);
void CloseArchive(Archive* archive);
void CloseAllArchives();

void AssignFile(ArchiveFile& file, const char* name);
void ResetFile(ArchiveFile& file);
std::int32_t FileLength(ArchiveFile& file);
std::int32_t FilePosition(ArchiveFile& file);
void SeekFile(ArchiveFile& file, std::uint32_t position);
void ReadBlock(ArchiveFile& file, void* destination, std::uint32_t count);
void CloseFile(ArchiveFile& file);
