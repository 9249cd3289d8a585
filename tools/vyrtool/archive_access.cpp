/*
 * Opens a ZIP archive named on the command line and gets its members' bytes out, reporting trouble
 * on standard error. OpenNamedArchive checks the path before handing it to OpenArchive. ReadMember
 * then streams a range of one member to a sink, by plain reads when it is stored and through the
 * inflater otherwise. MemberAsFile joins the two, collecting a whole member and putting it behind
 * a path that can be opened by name. Both kinds of read move the one file handle the Archive
 * holds.
 */
#include "archive_access.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "archive/memory_stream.h"
#include "commands.h"
#include "host/dos_file.h"

// Codes of the archive, DOS and inflate groups share this one switch, so their values must stay
// distinct or it will not compile.
const char* ArchiveErrorText(std::int32_t code) {
  switch (code) {
    case 0: return "no error";
    case ArchiveFileNotFound: return "file not found";
    case DosPathNotFound: return "path not found";
    case DosAccessDenied: return "access denied";
    case DosInvalidHandle: return "invalid file handle";
    case DosSeekError: return "seek error";
    case DosReadFault: return "read fault";
    case DosFileNotOpen: return "file not open";
    case ArchiveNoArchive: return "no archive given";
    case ArchiveNoMemory: return "no memory for the archive record";
    case ArchiveNotOpen: return "the file record is not open";
    case ArchiveSeekBeyondEnd: return "seek beyond the member's uncompressed size";
    case ArchiveDataRanOut: return "the compressed data ran out before the member was decoded";
    case ArchiveBadData: return "invalid compressed data";
    case ArchiveBadMethod: return "compression method other than stored and deflated";
    // ReadMember has no translation for this code and passes it through as it is, which is why an
    // inflate code appears here.
    case InflateNoMemory: return "no memory for the decoding window";
    default: return "platform file error";
  }
}

int ReportArchiveError(const char* command, const std::string& what, std::int32_t code) {
  std::fprintf(stderr, "vyrtool %s: %s: error %d: %s\n", command, what.c_str(), static_cast<int>(code),
               ArchiveErrorText(code));
  return 1;
}

Archive* OpenNamedArchive(const char* command, const std::string& path) {
  struct stat st;
  // Stays null as long as every check passes; a text here means OpenArchive is not called.
  const char* why = nullptr;
  if (stat(path.c_str(), &st) != 0) {
    why = errno == ENOENT ? "no such file" : std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    // Folders and other special files are turned away before the stream below opens the path:
    // opening a pipe, for one, would block until something wrote to it.
    why = "is a folder, not an archive";
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else {
    // The show reads members from the first byte on: an archive starts with a
    // member's header, or, empty, with the end record.
    char magic[4] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in)
      why = std::strerror(errno);
    else if (!in.read(magic, 4) || std::memcmp(magic, "PK", 2) != 0 ||
             !((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6)))
      why = "not a ZIP archive";
  }
  if (why) {
    std::fprintf(stderr, "vyrtool %s: %s: %s\n", command, path.c_str(), why);
    return nullptr;
  }
  Archive* archive = OpenArchive(path.c_str());
  if (!archive)
    ReportArchiveError(command, path, ArchiveError);
  else if (ArchiveEndedEarly(*archive))
    ReportEarlyEnd(command, path, *archive);
  return archive;
}

bool EarlyEndReported = false;

void ReportEarlyEnd(const char* command, const std::string& path, const Archive& archive) {
  char text[160];
  DescribeEarlyEnd(archive, text, sizeof text);
  std::fprintf(stderr, "vyrtool %s: %s: %s\n", command, path.c_str(), text);
  EarlyEndReported = true;
}

// The limits are settled first, then the method picks the path. Bytes already handed over are
// counted even when an error follows, so delivered can be above 0 beside an error.
MemberRange ReadMember(Archive& archive, const MemberEntry& member, std::uint32_t offset, std::uint32_t count,
                       InflateSink sink, void* context) {
  MemberRange range;
  if (offset > member.uncompressedSize) {
    range.error = ArchiveSeekBeyondEnd;
    return range;
  }
  // Subtracting, rather than adding offset and count, cannot wrap around, because offset is
  // already known to be within the size. With a size of 100, offset 90 and count 50, count becomes
  // 10; at offset 100 it becomes 0, an empty range without error.
  if (count > member.uncompressedSize - offset) count = member.uncompressedSize - offset;
  if (count == 0) return range;
  if (member.method == 0) {
    // When this leaves 0, neither the seek nor the loop runs, and the range comes back empty
    // without error.
    count = StoredBytesHeld(member.compressedSize, offset, count);
    if (count > 0 && (range.error = DosSeek(archive.file, member.dataOffset + offset)) != 0) return range;
    std::uint8_t piece[65536];
    while (range.delivered < count) {
      // Worked out again each round, so a short read is simply followed by another. A count of
      // 150000 with full reads goes as 65536, 65536 and 18928.
      const std::uint32_t want = std::min<std::uint32_t>(count - range.delivered, sizeof piece);
      std::uint32_t got = 0;
      // A read of no bytes ends the loop with error still 0; the caller can tell only by delivered
      // being below what it asked for.
      if ((range.error = DosRead(archive.file, piece, want, &got)) != 0 || got == 0) break;
      // Counted before the sink is called, so the piece at which the sink says stop is included.
      range.delivered += got;
      if (!sink(context, piece, got)) break;
    }
    return range;
  }
  // As the show's reads: from the checkpoint nearest below the offset, the
  // first of equals.
  const Checkpoint* from = nullptr;
  // With checkpoints at 20000, 40000 and 60000 and an offset of 50000, this picks 40000. One
  // exactly at the offset is not taken, and for offset 0 none is, so from stays null.
  for (const Checkpoint* c = member.checkpoints; c; c = c->next)
    if (c->outputBase < offset && (!from || c->outputBase > from->outputBase)) from = c;
  InflateRequest request{offset, count, nullptr, 0};
  const std::int32_t result = InflateToSink(archive.file, member.dataOffset, member.compressedSize, member.method, from,
                                            request, sink, context);
  range.delivered = request.delivered;
  switch (result) {
    case InflateDone: break;
    case InflateDataRanOut: range.error = ArchiveDataRanOut; break;
    case InflateBadData: range.error = ArchiveBadData; break;
    case InflateBadMethod: range.error = ArchiveBadMethod; break;
    default: range.error = result; break;
  }
  return range;
}

namespace {

// The context must be a vector of bytes. It never says stop, so only the data or an error ends the
// read.
bool AppendBytes(void* context, const std::uint8_t* bytes, std::uint32_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  out->insert(out->end(), bytes, bytes + count);
  return true;
}

}  // namespace

// Each branch below runs only if the checks before it passed, so the size limit is applied before
// any byte is decoded. The path leads through the descriptor and works only while that stays open;
// *path is left untouched on failure.
int MemberAsFile(const char* command, const char* archiveName, const char* name, std::string* path) {
  Archive* archive = OpenNamedArchive(command, archiveName);
  if (!archive) return -1;
  const MemberEntry* member = FindMember(*archive, name);
  std::vector<std::uint8_t> bytes;
  int fd = -1;
  if (!member) {
    Fail(command, name, std::string("no such member in ") + archiveName);
  } else if (member->uncompressedSize > static_cast<std::uint32_t>(StreamBufferSize)) {
    std::fprintf(stderr, "vyrtool %s: %s: %u bytes: more than the %d the show's loaders read\n", command, name,
                 static_cast<unsigned>(member->uncompressedSize), StreamBufferSize);
  } else if (const MemberRange r = ReadMember(*archive, *member, 0, member->uncompressedSize, AppendBytes, &bytes);
             r.error) {
    ReportArchiveError(command, name, r.error);
  } else if ((fd = memfd_create("vyrtool-member", MFD_CLOEXEC)) < 0 ||
             write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    // The message is built before close, which could change errno; fd then goes back to -1, the
    // value returned for every failure.
    Fail(command, name, std::string("cannot hold the member in memory: ") + std::strerror(errno));
    if (fd >= 0) close(fd);
    fd = -1;
  } else {
    *path = "/proc/self/fd/" + std::to_string(fd);
  }
  // Reached on success and on each failure after opening; the bytes have been copied out by now,
  // so the memory file does not need the archive.
  CloseArchive(archive);
  return fd;
}

bool LoadersTakeFile(const char* command, const char* file) {
  struct stat st;
  // The comma drops Fail's own result and returns false.
  if (stat(file, &st) != 0) return Fail(command, file, errno == ENOENT ? "no such file" : std::strerror(errno)), false;
  if (!S_ISREG(st.st_mode))
    return Fail(command, file, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file"), false;
  // A file of exactly StreamBufferSize bytes is accepted, and so is an empty one.
  if (st.st_size > StreamBufferSize) {
    std::fprintf(stderr, "vyrtool %s: %s: %lld bytes: more than the %d the show's loaders read\n", command, file,
                 static_cast<long long>(st.st_size), StreamBufferSize);
    return false;
  }
  return true;
}
