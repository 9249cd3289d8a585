// The archive the user named, read by the tools: never a plain file standing in
// for a member (that is the show's rule, not the tools'), and each member
// decoded once from its start, or from a checkpoint, to the end of the range.
#pragma once
#include <cstdint>
#include <string>

#include "archive/archive_file.h"
#include "archive/inflate.h"

const char* ArchiveErrorText(std::int32_t code);
// Prints "vyrtool CMD: WHAT: error N: meaning" to standard error and returns 1.
int ReportArchiveError(const char* command, const std::string& what, std::int32_t code);

// Opens the file as an archive, or says why not (no such file, a folder, not
// a ZIP archive) on standard error and returns null. An archive that ends
// before the members its end record counts is opened with the members found,
// after saying so.
Archive* OpenNamedArchive(const char* command, const std::string& path);
// Says on standard error that the archive ended early, and marks the run
// failed: vyrtool then exits with 1 whatever the command made of the rest.
void ReportEarlyEnd(const char* command, const std::string& path, const Archive& archive);
extern bool EarlyEndReported;

struct MemberRange {
  std::uint32_t delivered = 0;  // bytes handed to the sink
  std::int32_t error = 0;       // an ArchiveError code, 0 when none
};
// Hands the member's bytes from offset on, at most count of them and never past
// its declared size, to the sink as they are read. Fewer when the data ends
// first, or when the sink says stop. The offset must be within the size.
MemberRange ReadMember(Archive& archive, const MemberEntry& member, std::uint32_t offset, std::uint32_t count,
                       InflateSink sink, void* context);

// The member's bytes in a memory file, for the show's loaders, which open by
// name: *path names it. Returns the file's descriptor (close it when done), or
// -1 after saying why on standard error (no such member, larger than the
// loaders read, a damaged member).
int MemberAsFile(const char* command, const char* archiveName, const char* name, std::string* path);

// A plain file for the show's loaders, which take a missing file for an empty
// one and read no more than the stream buffer holds: false after saying why
// (no such file, a folder, larger than the loaders read).
bool LoadersTakeFile(const char* command, const char* file);
