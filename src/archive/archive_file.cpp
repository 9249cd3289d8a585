/*
 * Opens ZIP archives and lets callers read their members as if they were ordinary files.
 * OpenArchive walks the local headers into a member list, then attaches to each member the inflate
 * checkpoints kept in the archive's end comment, and adds the archive to the global ArchiveList.
 * AssignFile, ResetFile, the read and seek calls and CloseFile are used in that order; ResetFile
 * decides whether a name means a file on disk or a member, and the later calls branch on that. An
 * ArchiveFile open on a member borrows its archive's file handle and checkpoint list, so the
 * archive must stay open while it is read. Most outcomes are left in the global ArchiveError, with
 * 0 for success.
 */
#include "archive/archive_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive/inflate.h"

std::int32_t ArchiveError = 0;
// Oldest first: OpenArchiveOn appends, so when two archives hold the same name ResetFile takes the
// one opened earlier.
Archive* ArchiveList = nullptr;
// Counts for the latest archive opened, cleared by ReadCheckpointIndex; they stay zero when the
// archive has no checkpoint index.
CheckpointIndexWork LastCheckpointIndexWork{};

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t EndRecordSignature = 0x06054B50;
constexpr std::uint32_t EndRecordSize = 22;
// The end record is looked for only in this many last bytes of the file, which leaves room for a
// comment of up to 1500 - 22 = 1478 bytes behind it.
constexpr std::uint32_t EndSearchSpan = 1500;
// Tested only where a record would begin, so an FFh inside a record's window data is plain data.
constexpr std::uint8_t IndexEndMarker = 0xFF;
// Bytes of a record before its window data. It is also the least a record can take, which is what
// bounds the record array in ParseCheckpointIndex.
constexpr std::uint32_t CheckpointHeadSize = 16;

// Built byte by byte, so p needs no alignment and the byte order of the machine does not matter:
// 50h 4Bh gives 4B50h.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | static_cast<std::uint32_t>(U16(p + 2)) << 16; }

// Only ASCII letters change, whatever the locale, and the length stays the same, so names can be
// normalised in place: "data/Logo.pcx" becomes "DATA\LOGO.PCX".
char NormalisedChar(char c) {
  if (c == '/') return '\\';
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c;
}

// The records of one name in the index, in index order; a record whose input
// offset the name already has is dropped.
struct NamedCheckpoints {
  Checkpoint* first = nullptr;
  // Points into the object itself until the first record is linked, so a NamedCheckpoints must not
  // be copied or moved; the map builds it in place and its nodes stay put.
  Checkpoint** tail = &first;
  std::uint32_t count = 0;
  std::unordered_set<std::uint32_t> offsets;
};

}  // namespace

// The entries and the names of one archive, cut from blocks freed with it;
// names in blocks of their own, so that they need no alignment.
struct MemberStore {
  // The largest piece StoreTake can hand out; an entry or a name with its NUL must fit in one
  // block.
  static constexpr std::uint32_t BlockSize = 256 * 1024;
  struct Block {
    Block* next;
    std::uint32_t used;
    alignas(MemberEntry) std::uint8_t bytes[BlockSize];
  };
  Block* entries = nullptr;
  Block* names = nullptr;
};

struct MemberIndex {
  // Borrowed pointers into the member store; the index owns none of the entries.
  std::vector<const MemberEntry*> sorted;  // by normalised name, in archive order within one name
};

namespace {

// count bytes from the newest block of the chain (or a new one), aligned for
// an entry when asked; null when memory is exhausted.
void* StoreTake(MemberStore::Block*& chain, std::uint32_t count, bool aligned) {
  std::uint32_t at = chain ? chain->used : 0;
  // Rounds up to the next multiple of the alignment: with an alignment of 8, offset 50 becomes 56.
  if (aligned) at = (at + alignof(MemberEntry) - 1) & ~static_cast<std::uint32_t>(alignof(MemberEntry) - 1);
  // What is left of the old block is given up, since only the newest block of a chain is ever cut
  // from.
  if (!chain || at + count > MemberStore::BlockSize) {
    MemberStore::Block* block = new (std::nothrow) MemberStore::Block;
    if (!block) return nullptr;
    block->next = chain;
    chain = block;
    at = 0;
  }
  chain->used = at + count;
  return chain->bytes + at;
}

// The blocks go without a destructor being run for the entries in them, so a MemberEntry must not
// own anything. The member list dangles afterwards, which is why this belongs to closing the
// archive.
void FreeStore(Archive* archive) {
  if (!archive->memberStore) return;
  for (MemberStore::Block* chain : {archive->memberStore->entries, archive->memberStore->names})
    while (chain) {
      MemberStore::Block* next = chain->next;
      delete chain;
      chain = next;
    }
  delete archive->memberStore;
  archive->memberStore = nullptr;
}

// The local headers are read through a window of the file: a header inside it
// costs no system call of its own, and the file is positioned at most once
// per member, so many tiny members are scanned at the speed of large reads.
struct HeaderWindow {
  DosHandle file;
  std::uint8_t bytes[32768];
  std::uint64_t start = 0;  // the file offset of bytes[0]
  std::uint32_t size = 0;
  bool positioned = false;

  // The count bytes at the file offset, or null when the file ends first.
  const std::uint8_t* At(std::uint64_t offset, std::uint32_t count) {
    // A request not wholly inside the window reloads it from the requested offset, which makes
    // earlier pointers from At invalid. The count must not exceed the 32768 bytes of the window.
    if (!positioned || offset < start || offset + count > start + size) {
      size = 0;
      positioned =
          DosSeek(file, static_cast<std::uint32_t>(offset)) == 0 && DosRead(file, bytes, sizeof bytes, &size) == 0;
      start = offset;
      if (!positioned) size = 0;
    }
    // The read may have been short near the end of the file, so the range is checked again against
    // what arrived.
    return offset + count <= start + size ? bytes + (offset - start) : nullptr;
  }
};

// Goes from header to header by the sizes in them and never needs the central directory, so an
// archive cut short still yields the members before the cut. The walk ends without an error at the
// first thing that is not an acceptable header.
void ScanLocalHeaders(Archive* archive) {
  archive->memberStore = new (std::nothrow) MemberStore;
  if (!archive->memberStore) return;
  MemberEntry** tail = &archive->members;
  HeaderWindow window;
  window.file = archive->file;
  std::uint32_t position = 0;
  for (;;) {
    const std::uint8_t* header = window.At(position, 30);
    // The central directory, the end of the file, or not a header at all.
    if (!header || U32(header) != LocalHeaderSignature) return;
    // Both lengths are copied out before the second At, which may reload the window under the
    // header pointer.
    std::uint32_t nameLength = U16(header + 26);
    std::uint32_t extraLength = U16(header + 28);
    if (nameLength > MaxMemberName || extraLength > 255) return;
    const std::uint8_t* whole = window.At(position, 30 + nameLength + extraLength);
    if (!whole) return;
    // Counted before memory is asked for, so a member left out for want of memory does not make
    // the archive look cut short.
    archive->headersFound += 1;
    // For a header at 0 with a two-byte name and no extra field the data starts at 30 + 2 = 32;
    // the next header follows the compressed bytes. The sums are 64-bit so that the check below
    // sees an overflow instead of a wrapped value.
    std::uint64_t dataOffset = std::uint64_t{position} + 30 + nameLength + extraLength;
    std::uint64_t next = dataOffset + U32(whole + 18);
    // A size that carries the next header past 4 GB would wrap around to an
    // earlier header and scan forever.
    if (next > UINT32_MAX) return;
    // A member without memory for its entry is left out; the scan goes on.
    MemberStore& store = *archive->memberStore;
    auto* entry = static_cast<MemberEntry*>(StoreTake(store.entries, sizeof(MemberEntry), true));
    char* name = entry ? static_cast<char*>(StoreTake(store.names, nameLength + 1, false)) : nullptr;
    if (name) {
      std::memcpy(name, whole + 30, nameLength);
      name[nameLength] = 0;
      *entry = MemberEntry{};
      entry->name = name;
      entry->method = U16(whole + 8);
      entry->dataOffset = static_cast<std::uint32_t>(dataOffset);
      entry->compressedSize = U32(whole + 18);
      entry->uncompressedSize = U32(whole + 22);
      entry->crc = U32(whole + 14);
      *tail = entry;
      // Appending keeps the list in archive order, on which the choice between members of equal
      // names rests.
      tail = &entry->next;
    }
    position = static_cast<std::uint32_t>(next);
  }
}

// Reads the blocks of the "OMZ" index: a name, its checkpoint records, FFh.
// The records are kept once, listed by name (names compare as NamesMatch
// does), and each member then takes the list of its own name: the work is the
// index plus the members, never their product.
void ParseCheckpointIndex(Archive* archive, const std::uint8_t* comment, std::uint32_t size) {
  if (size < 3 || std::memcmp(comment, "OMZ", 3) != 0) return;
  std::uint8_t* data = new (std::nothrow) std::uint8_t[size];
  // Each record takes at least 16 bytes of the comment, so size / 16 slots cannot run out.
  Checkpoint* records = new (std::nothrow) Checkpoint[size / CheckpointHeadSize];
  if (!data || !records) {
    delete[] data;
    delete[] records;
    return;
  }
  std::memcpy(data, comment, size);
  // The archive owns both arrays from here on. The records' window data and the map's keys point
  // into this copy, so it has to outlive them.
  archive->checkpointData = data;
  archive->checkpointRecords = records;
  std::uint32_t stored = 0;
  std::unordered_map<std::string_view, NamedCheckpoints> byName;
  std::uint32_t at = 3;
  while (at < size) {
    const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(data + at, 0, size - at));
    // A name without its NUL, or longer than a member name can be, ends the index.
    if (!nul || static_cast<std::uint32_t>(nul - (data + at)) > MaxMemberName) break;
    char* name = reinterpret_cast<char*>(data + at);
    // Must come before the map look-up: the key is a view of these very bytes and may not change
    // once it is in the map.
    NormaliseName(name);
    // A name that occurs in several blocks gets one list, to which the later blocks append.
    NamedCheckpoints& named = byName[name];
    at = static_cast<std::uint32_t>(nul - data) + 1;
    while (at < size) {
      if (data[at] == IndexEndMarker) {
        ++at;
        break;
      }
      // The first test keeps the subtraction in the second from going below zero.
      if (size - at < CheckpointHeadSize || size - at - CheckpointHeadSize < U16(data + at + 14)) {
        at = size;  // the record runs past the comment: dropped, and nothing follows
        break;
      }
      std::uint8_t* head = data + at;
      Checkpoint& record = records[stored];
      record = Checkpoint{};
      record.inputOffset = U32(head);
      record.outputBase = U32(head + 4);
      record.bitBuffer = U16(head + 8);
      record.bitCount = head[10];
      record.windowPosition = U16(head + 12);
      record.windowDataSize = U16(head + 14);
      record.windowData = record.windowDataSize ? head + CheckpointHeadSize : nullptr;
      at += CheckpointHeadSize + record.windowDataSize;
      // A dropped duplicate leaves stored as it was, so the next record overwrites its slot; at
      // has already moved past it.
      if (!named.offsets.insert(record.inputOffset).second) continue;
      *named.tail = &record;
      named.tail = &record.next;
      named.count += 1;
      stored += 1;
    }
  }
  LastCheckpointIndexWork.recordsStored = stored;
  // Needs the finished member list, so the scan has to run first. Members of equal names share one
  // chain of records, which the archive frees once.
  for (MemberEntry* m = archive->members; m; m = m->next) {
    char name[MaxMemberName + 1];
    std::memcpy(name, m->name, std::strlen(m->name) + 1);  // at most MaxMemberName, as the scan keeps them
    NormaliseName(name);
    LastCheckpointIndexWork.nameLookups += 1;
    auto found = byName.find(name);
    if (found == byName.end()) continue;
    m->checkpoints = found->second.first;
    m->checkpointCount = found->second.count;
  }
}

void ReadCheckpointIndex(Archive* archive) {
  LastCheckpointIndexWork = {};
  std::uint32_t saved = 0;
  ArchiveError = DosTell(archive->file, &saved);
  std::uint32_t fileSize = 0;
  ArchiveError = DosFileSize(archive->file, &fileSize);
  if (ArchiveError == 0) {
    std::uint32_t span = fileSize < EndSearchSpan ? fileSize : EndSearchSpan;
    std::uint8_t tail[EndSearchSpan];
    std::uint32_t got = 0;
    ArchiveError = DosSeek(archive->file, fileSize - span);
    if (ArchiveError == 0) ArchiveError = DosRead(archive->file, tail, span, &got);
    // The first signature found from the front of the tail is taken, and only where a whole
    // 22-byte record fits.
    for (std::uint32_t i = 0; ArchiveError == 0 && i + EndRecordSize <= got; ++i) {
      if (U32(tail + i) != EndRecordSignature) continue;
      // The end record's total member count, which ArchiveEndedEarly compares with the headers the
      // scan found.
      archive->membersDeclared = U16(tail + i + 10);
      std::uint32_t length = U16(tail + i + 20);
      // Large enough for whatever length the 16-bit field can give.
      std::uint8_t comment[65535];
      std::uint32_t commentRead = 0;
      ArchiveError = DosSeek(archive->file, fileSize - span + i + EndRecordSize);
      if (ArchiveError == 0) ArchiveError = DosRead(archive->file, comment, length, &commentRead);
      // A comment cut short by the end of the file is taken as far as it goes.
      if (ArchiveError == 0) ParseCheckpointIndex(archive, comment, commentRead);
      break;
    }
  }
  ArchiveError = DosSeek(archive->file, saved);
}

// Orders names as NamesMatch compares them: two names match exactly when neither is less. The
// binary search in FindMember relies on that.
bool NameLess(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const auto x = static_cast<unsigned char>(NormalisedChar(*a)), y = static_cast<unsigned char>(NormalisedChar(*b));
    if (x != y) return x < y;
  }
  // One name ran out without a difference: the shorter sorts first, and equal names are not less
  // than each other.
  return *b != 0;
}

// Built at the first look-up by name (a listing never needs it); without
// memory for it the members are searched one by one.
const MemberIndex* IndexOf(const Archive& archive) {
  // The index is a snapshot, so the member list must not change once a name has been looked up.
  if (archive.index) return archive.index;
  auto* index = new (std::nothrow) MemberIndex;
  if (!index) return nullptr;
  try {
    index->sorted.reserve(archive.headersFound);
    for (const MemberEntry* m = archive.members; m; m = m->next) index->sorted.push_back(m);
    // Stable, so that the first of several equal names in the archive stays first and both ways of
    // searching in FindMember return the same member.
    std::stable_sort(index->sorted.begin(), index->sorted.end(),
                     [](const MemberEntry* a, const MemberEntry* b) { return NameLess(a->name, b->name); });
  } catch (const std::bad_alloc&) {
    // archive.index stays null, so the next look-up tries again to build it.
    delete index;
    return nullptr;
  }
  archive.index = index;
  return index;
}

// CRC-32 as ZIP has it (reflected, polynomial EDB88320h).
struct CrcTable {
  std::uint32_t entries[256];
  CrcTable() {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // One round per bit. For n = 80h seven rounds shift the bit down to 1, and the eighth turns
      // it into EDB88320h.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
  }
};

std::uint32_t CrcUpdate(std::uint32_t crc, const std::uint8_t* bytes, std::uint32_t count) {
  static const CrcTable table;
  // Complemented on the way in and again on the way out, so the result for one block can be passed
  // in as the start of the next; the first block starts from 0.
  crc = ~crc;
  for (std::uint32_t i = 0; i < count; ++i) crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The sink CheckMember gives to the inflater: context is the running CRC, so a member is checked
// without its whole output being held in memory.
bool AddToCrc(void* context, const std::uint8_t* bytes, std::uint32_t count) {
  auto* crc = static_cast<std::uint32_t*>(context);
  *crc = CrcUpdate(*crc, bytes, count);
  return true;
}

void Unlink(Archive* archive) {
  // Walks the links rather than the archives, so the head of the list needs no case of its own; an
  // archive that is not listed changes nothing.
  for (Archive** link = &ArchiveList; *link; link = &(*link)->next)
    if (*link == archive) {
      *link = archive->next;
      return;
    }
}

bool IsOpenMember(const ArchiveFile& file) { return file.handle == MemberHandle && file.mode == FileModeMember; }
// Goes by the mode alone: CloseFile leaves the old handle in an ordinary file's record and only
// sets the mode back.
bool IsOpenOrdinary(const ArchiveFile& file) { return file.mode == FileModeOrdinary; }

}  // namespace

void NormaliseName(char* name) {
  for (; *name; ++name) *name = NormalisedChar(*name);
}

bool NamesMatch(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (NormalisedChar(*a) != NormalisedChar(*b)) return false;
  // Equal only if both names ended together; otherwise one is merely the beginning of the other.
  return *a == *b;
}

Archive* OpenArchive(const char* name) {
  ArchiveError = 0;
  DosHandle file;
  if (std::int32_t error = DosOpenRead(name, &file)) {
    ArchiveError = error;
    return nullptr;
  }
  return OpenArchiveOn(file, name);
}

// Takes over the file handle: it is closed here when memory runs out, otherwise by CloseArchive. A
// file without any headers still gives an archive, with an empty member list.
Archive* OpenArchiveOn(DosHandle file, const char* name) {
  ArchiveError = 0;
  Archive* archive = new (std::nothrow) Archive{};
  if (!archive) {
    DosClose(file);
    ArchiveError = ArchiveNoMemory;
    return nullptr;
  }
  Archive** link = &ArchiveList;
  while (*link) link = &(*link)->next;
  *link = archive;
  archive->file = file;
  // Means that no end record was found, in which case ArchiveEndedEarly makes no claim.
  archive->membersDeclared = -1;
  // The order matters: ParseCheckpointIndex hands its lists to the members this scan has made.
  ScanLocalHeaders(archive);
  ReadCheckpointIndex(archive);
  if (ArchiveEndedEarly(*archive)) {
    // The show plays on with the members it found; the host tells the user why.
    char text[160];
    DescribeEarlyEnd(*archive, text, sizeof text);
    DosNoteFileProblem(name, text);
  }
  return archive;
}

bool ArchiveEndedEarly(const Archive& archive) {
  return archive.membersDeclared >= 0 && archive.headersFound < static_cast<std::uint32_t>(archive.membersDeclared);
}

void DescribeEarlyEnd(const Archive& archive, char* text, std::uint32_t size) {
  std::snprintf(text, size, "the archive ends early: %u of the %d members its end record counts",
                static_cast<unsigned>(archive.headersFound), static_cast<int>(archive.membersDeclared));
}

// Frees everything the members and their checkpoints live in. An ArchiveFile still open on a
// member keeps pointers to it and must not be read or moved afterwards.
void CloseArchive(Archive* archive) {
  ArchiveError = 0;
  if (!archive) {
    ArchiveError = ArchiveNoArchive;
    return;
  }
  FreeStore(archive);
  delete archive->index;
  delete[] archive->checkpointRecords;
  delete[] archive->checkpointData;
  ArchiveError = DosClose(archive->file);
  Unlink(archive);
  delete archive;
}

const MemberEntry* FindMember(const Archive& archive, const char* name) {
  if (const MemberIndex* index = IndexOf(archive)) {
    auto at = std::lower_bound(index->sorted.begin(), index->sorted.end(), name,
                               [](const MemberEntry* m, const char* n) { return NameLess(m->name, n); });
    // lower_bound gives the first name not less than the wanted one, which may be a different name
    // or the end.
    return at != index->sorted.end() && NamesMatch((*at)->name, name) ? *at : nullptr;
  }
  for (const MemberEntry* m = archive.members; m; m = m->next)
    if (NamesMatch(m->name, name)) return m;
  return nullptr;
}

// Decodes the whole member and returns the error itself, 0 when the CRC agrees, rather than
// setting ArchiveError.
std::int32_t CheckMember(const Archive& archive, const MemberEntry& member) {
  std::uint32_t crc = 0;
  if (member.method == 0) {
    // A stored member's bytes are its data: both sizes must agree.
    if (member.compressedSize != member.uncompressedSize) return ArchiveDataRanOut;
    // Shared by all calls, so two members must not be checked at the same time.
    static std::uint8_t chunk[1 << 16];
    if (std::int32_t error = DosSeek(archive.file, member.dataOffset)) return error;
    for (std::uint32_t done = 0; done < member.uncompressedSize;) {
      // A member of 100000 bytes is read as 65536 and then 34464.
      const std::uint32_t want = std::min<std::uint32_t>(sizeof chunk, member.uncompressedSize - done);
      std::uint32_t got = 0;
      if (std::int32_t error = DosRead(archive.file, chunk, want, &got)) return error;
      if (got < want) return ArchiveDataRanOut;
      crc = CrcUpdate(crc, chunk, got);
      done += got;
    }
  } else {
    // From output position 0 with no checkpoint, so every compressed byte takes part; there is no
    // destination because the sink receives the output.
    InflateRequest request{0, member.uncompressedSize, nullptr, 0};
    switch (InflateToSink(archive.file, member.dataOffset, member.compressedSize, member.method, nullptr, request,
                          AddToCrc, &crc)) {
      case InflateDone: break;
      case InflateBadMethod: return ArchiveBadMethod;
      case InflateNoMemory: return ArchiveNoMemory;
      case InflateDataRanOut: return ArchiveDataRanOut;
      default: return ArchiveBadData;
    }
    // Data that decodes without error can still stop short of the size in the header.
    if (request.delivered != member.uncompressedSize) return ArchiveDataRanOut;
  }
  return crc == member.crc ? 0 : ArchiveBadCrc;
}

// CloseArchive unlinks the archive it is given, so the head moves on and the loop ends.
// ArchiveError keeps only the last result.
void CloseAllArchives() {
  while (ArchiveList) CloseArchive(ArchiveList);
}

void AssignFile(ArchiveFile& file, const char* name) {
  // The cleared record also supplies the NUL behind a name that strncpy cuts to the size of the
  // field.
  std::memset(&file, 0, sizeof file);
  // Not 0, which stands for a cleared record: using a file that is assigned but not reset gives
  // DosFileNotOpen, a cleared one ArchiveNotOpen.
  file.handle = -1;
  file.mode = FileModeAssigned;
  std::strncpy(file.name, name, sizeof file.name - 1);
}

void ResetFile(ArchiveFile& file) {
  ArchiveError = 0;
  // A file on disk goes before a member of the same name, so single members can be replaced
  // without touching the archive.
  if (DosFileExists(file.name)) {
    DosHandle handle;
    if (std::int32_t error = DosOpenRead(file.name, &handle)) {
      ArchiveError = error;
      return;
    }
    file.handle = handle;
    file.mode = FileModeOrdinary;
    return;
  }
  if (!ArchiveList) {
    ArchiveError = ArchiveFileNotFound;
    return;
  }
  for (Archive* archive = ArchiveList; archive; archive = archive->next)
    if (const MemberEntry* m = FindMember(*archive, file.name)) {
      // The name is saved across the clearing, which removes whatever an earlier use left in the
      // record.
      char name[sizeof file.name];
      std::memcpy(name, file.name, sizeof name);
      std::memset(&file, 0, sizeof file);
      std::memcpy(file.name, name, sizeof name);
      file.handle = MemberHandle;
      file.mode = FileModeMember;
      file.archive = archive;
      file.method = m->method;
      file.dataOffset = m->dataOffset;
      file.compressedSize = m->compressedSize;
      file.uncompressedSize = m->uncompressedSize;
      file.position = 0;
      // Borrowed from the archive, not copied.
      file.checkpoints = m->checkpoints;
      return;
    }
  ArchiveError = ArchiveFileNotFound;
}

std::int32_t FileLength(ArchiveFile& file) {
  if (IsOpenMember(file)) return static_cast<std::int32_t>(file.uncompressedSize);
  std::uint32_t size = 0;
  ArchiveError = IsOpenOrdinary(file) ? DosFileSize(file.handle, &size) : DosFileNotOpen;
  return static_cast<std::int32_t>(size);
}

std::int32_t FilePosition(ArchiveFile& file) {
  if (IsOpenMember(file)) return static_cast<std::int32_t>(file.position);
  std::uint32_t position = 0;
  ArchiveError = IsOpenOrdinary(file) ? DosTell(file.handle, &position) : DosFileNotOpen;
  return static_cast<std::int32_t>(position);
}

void SeekFile(ArchiveFile& file, std::uint32_t position) {
  ArchiveError = 0;
  if (file.handle == 0) {
    ArchiveError = ArchiveNotOpen;
    return;
  }
  if (IsOpenMember(file)) {
    // The end itself is a valid position; reads there deliver nothing.
    if (position > file.uncompressedSize) {
      ArchiveError = ArchiveSeekBeyondEnd;
      return;
    }
    // For a compressed member this is all a seek does; the next read finds its own way to the
    // position.
    file.position = position;
    if (file.method == 0) ArchiveError = DosSeek(file.archive->file, file.dataOffset + position);
    return;
  }
  ArchiveError = IsOpenOrdinary(file) ? DosSeek(file.handle, position) : DosFileNotOpen;
}

// Drops the count. A read cut short by the end of a member leaves ArchiveError at 0, so a caller
// that has to notice needs ReadBlockCounted.
void ReadBlock(ArchiveFile& file, void* destination, std::uint32_t count) {
  ReadBlockCounted(file, destination, count);
}

std::uint32_t ReadBlockCounted(ArchiveFile& file, void* destination, std::uint32_t count) {
  ArchiveError = 0;
  if (count == 0) return 0;
  if (file.handle == 0) {
    ArchiveError = ArchiveNotOpen;
    return 0;
  }
  if (!IsOpenMember(file)) {
    std::uint32_t got = 0;
    ArchiveError = IsOpenOrdinary(file) ? DosRead(file.handle, destination, count, &got) : DosFileNotOpen;
    return got;
  }
  if (file.position >= file.uncompressedSize) return 0;
  // With 100 bytes in the member and the position at 90, a request for 64 becomes 10.
  if (count > file.uncompressedSize - file.position) count = file.uncompressedSize - file.position;

  if (file.method == 0) {
    count = StoredBytesHeld(file.compressedSize, file.position, count);
    if (count == 0) return 0;
    // Members of one archive share its file handle, so another read may have moved it since the
    // last seek.
    if ((ArchiveError = DosSeek(file.archive->file, file.dataOffset + file.position)) != 0) return 0;
    std::uint32_t got = 0;
    if ((ArchiveError = DosRead(file.archive->file, destination, count, &got)) != 0) return 0;
    file.position += got;
    return got;
  }

  // Resume from the checkpoint nearest below the position; the first of equals wins.
  const Checkpoint* from = nullptr;
  // Records come in index order, not sorted by output, so the whole list is walked. With bases
  // 1000, 5000 and 9000, position 6000 resumes from 5000, while position 5000 resumes from 1000
  // because the base must lie strictly below. With none below, decoding starts at the member's
  // beginning.
  for (const Checkpoint* c = file.checkpoints; c; c = c->next)
    if (c->outputBase < file.position && (!from || c->outputBase > from->outputBase)) from = c;
  InflateRequest request{file.position, count, static_cast<std::uint8_t*>(destination), 0};
  std::int32_t result = Inflate(file.archive->file, file.dataOffset, file.compressedSize, file.method, from, request);
  switch (result) {
    // Only a complete read moves the position. After an error it stays where it was, though the
    // returned count may be above zero.
    case InflateDone: file.position += count; break;
    case InflateDataRanOut: ArchiveError = ArchiveDataRanOut; break;
    case InflateBadData: ArchiveError = ArchiveBadData; break;
    case InflateBadMethod: ArchiveError = ArchiveBadMethod; break;
    default: ArchiveError = result; break;
  }
  return request.delivered;
}

std::uint32_t StoredBytesHeld(std::uint32_t compressedSize, std::uint32_t position, std::uint32_t count) {
  // A stored member may claim more bytes than it holds; the limit keeps reads out of whatever
  // follows it in the archive. With 80 bytes held, a request for 64 at 70 gives 10, and at 90
  // gives 0.
  const std::uint32_t held = position < compressedSize ? compressedSize - position : 0;
  return count < held ? count : held;
}

void CloseFile(ArchiveFile& file) {
  ArchiveError = 0;
  if (file.handle == 0) {
    ArchiveError = ArchiveNotOpen;
    return;
  }
  if (IsOpenMember(file)) {
    // Clears the name too, so a member needs AssignFile before it can be reset again; an ordinary
    // file keeps its name and can go straight to ResetFile.
    std::memset(&file, 0, sizeof file);
    return;
  }
  if (!IsOpenOrdinary(file)) {
    ArchiveError = DosFileNotOpen;
    return;
  }
  ArchiveError = DosClose(file.handle);
  file.mode = FileModeAssigned;
}
