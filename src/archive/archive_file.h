// File access by name: ordinary files first, then the members of the open ZIP
// archives. One byte-oriented handle, ArchiveFile, stands for either kind.
#pragma once
#include <cstdint>

#include "host/dos_file.h"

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
constexpr std::int32_t ArchiveBadCrc = 313;  // a member decoded whole, but not to the bytes its CRC-32 names

constexpr std::int32_t FileModeAssigned = 0xD7B0;
constexpr std::int32_t FileModeMember = 0xD7B4;
constexpr std::int32_t FileModeOrdinary = 0xD7B1;  // the platform's read-only mode
constexpr std::int32_t MemberHandle = 0xFFFF;

constexpr std::uint32_t MaxMemberName = 255;

// A saved Deflate decoder state inside one member: decoding can resume here
// instead of at the member's first byte.
struct Checkpoint {
  std::uint32_t inputOffset;  // A: bytes from the start of the member's data
  std::uint32_t outputBase;   // B: the uncompressed position of window byte 0
  std::uint16_t bitBuffer;
  std::uint8_t bitCount;
  std::uint16_t windowPosition;  // D
  std::uint16_t windowDataSize;  // E
  // Pieces to restore: offset (2 bytes), length L (2 bytes), L bytes; repeated.
  std::uint8_t* windowData;
  Checkpoint* next;
};

struct MemberEntry {
  const char* name;  // as stored in the local header, NUL-terminated, in the archive's member store
  std::int32_t method;
  std::uint32_t dataOffset;
  std::uint32_t compressedSize;
  std::uint32_t uncompressedSize;
  std::uint32_t crc;        // the CRC-32 of the uncompressed bytes, as the local header gives it
  Checkpoint* checkpoints;  // the archive's list for this name, shared by members of the same name
  std::uint32_t checkpointCount;
  MemberEntry* next;
};

struct MemberStore;
struct MemberIndex;

struct Archive {
  DosHandle file;
  MemberEntry* members;  // in the order of the local headers
  // The entries and their names, kept in a few large blocks: a member costs
  // its entry and its name's bytes, however small the member.
  MemberStore* memberStore;
  // The members by normalised name, made at the first look-up: an open costs
  // a binary search, however many members the archive holds.
  mutable MemberIndex* index;
  std::uint32_t headersFound;    // local headers the scan read
  std::int32_t membersDeclared;  // the end record's count of members; -1 when there is no end record
  // The "OMZ" index: its bytes (the records' window data) and its records,
  // each kept once whatever the number of members it serves.
  std::uint8_t* checkpointData;
  Checkpoint* checkpointRecords;
  Archive* next;
};

// What applying the last checkpoint index took, for the tests: records stored
// and member names looked up.
struct CheckpointIndexWork {
  std::uint64_t recordsStored;
  std::uint64_t nameLookups;
};
extern CheckpointIndexWork LastCheckpointIndexWork;

// The open archives, in the order they were opened.
extern Archive* ArchiveList;

struct ArchiveFile {
  std::int32_t handle;  // -1 assigned, 0FFFFh member, platform handle, or 0
  std::int32_t mode;
  char name[MaxMemberName + 1];
  // Member state, for an open member.
  Archive* archive;
  std::int32_t method;
  std::uint32_t dataOffset;
  std::uint32_t compressedSize;
  std::uint32_t uncompressedSize;
  std::uint32_t position;
  const Checkpoint* checkpoints;
};

// "/" becomes "\" and a-z become capitals, in place; other bytes are kept.
void NormaliseName(char* name);
// True when the two names are equal after NormaliseName.
bool NamesMatch(const char* a, const char* b);

Archive* OpenArchive(const char* name);
// OpenArchive on a file already open, which the archive then owns; name is
// the one its notes give.
Archive* OpenArchiveOn(DosHandle file, const char* name);
// The first member of that name in the archive (names compared as NamesMatch
// does), or null.
const MemberEntry* FindMember(const Archive& archive, const char* name);
// The member decoded once from its first byte to its declared length, in
// a window's memory, and its CRC-32 compared: 0 when the loaders would read
// exactly the bytes it was packed from, else ArchiveDataRanOut, ArchiveBadData,
// ArchiveBadMethod, ArchiveBadCrc (or a DOS error of the read).
std::int32_t CheckMember(const Archive& archive, const MemberEntry& member);
// True when the local-header scan stopped before the members the archive's
// end record counts: a damaged header, or a file cut short.
bool ArchiveEndedEarly(const Archive& archive);
// The line that says so, without the archive's name.
void DescribeEarlyEnd(const Archive& archive, char* text, std::uint32_t size);
void CloseArchive(Archive* archive);
void CloseAllArchives();  // exit action

void AssignFile(ArchiveFile& file, const char* name);
void ResetFile(ArchiveFile& file);
std::int32_t FileLength(ArchiveFile& file);
std::int32_t FilePosition(ArchiveFile& file);
void SeekFile(ArchiveFile& file, std::uint32_t position);
void ReadBlock(ArchiveFile& file, void* destination, std::uint32_t count);
// ReadBlock, telling how many bytes reached the destination: fewer than asked
// at the end of a file or of a member's data (a deflated member whose stream
// ends before its declared size still advances the position by the count).
std::uint32_t ReadBlockCounted(ArchiveFile& file, void* destination, std::uint32_t count);
// A stored member's data are its bytes, so its two sizes must agree: of count
// bytes from position, those its data hold (compressed size bytes). Fewer
// when the data end first, as when a Deflate stream ends early; the bytes
// after the data are never taken for the member's.
std::uint32_t StoredBytesHeld(std::uint32_t compressedSize, std::uint32_t position, std::uint32_t count);
void CloseFile(ArchiveFile& file);
