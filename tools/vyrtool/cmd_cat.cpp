// vyrtool cat ARCHIVE NAME [--offset N] [--count N]: the member's bytes on
// standard output, read the way the show reads: with the archive open, an
// ordinary file of that name comes first. The whole range is one ReadBlock,
// since every decoded read starts again at the nearest checkpoint.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/archive_file.h"
#include "archive_errors.h"
#include "commands.h"

int CmdCat(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  if (argc < 3) return UsageError(self);
  const char* name = argv[2];
  std::uint32_t offset = 0, count = 0;
  bool counted = false;
  for (int i = 3; i < argc; i += 2) {
    bool isOffset = !std::strcmp(argv[i], "--offset");
    long long value;
    if ((!isOffset && std::strcmp(argv[i], "--count")) || i + 1 >= argc ||
        !ParseWholeNumber(argv[i + 1], 0, UINT32_MAX, value))
      return UsageError(self);
    (isOffset ? offset : count) = static_cast<std::uint32_t>(value);
    counted |= !isOffset;
  }
  if (std::strlen(name) > MaxMemberName) {
    std::fprintf(stderr, "vyrtool cat: %s: names are at most %u bytes\n", name, MaxMemberName);
    return 1;
  }
  Archive* archive = OpenArchive(argv[1]);
  if (!archive) return ReportArchiveError("cat", argv[1], ArchiveError);

  int status = 0;
  ArchiveFile file;
  AssignFile(file, name);
  ResetFile(file);
  if (ArchiveError) status = ReportArchiveError("cat", name, ArchiveError);
  if (!status) {
    auto length = static_cast<std::uint32_t>(FileLength(file));
    if (!ArchiveError) SeekFile(file, offset);
    if (ArchiveError) status = ReportArchiveError("cat", name, ArchiveError);
    std::uint32_t available = offset < length ? length - offset : 0;
    if (!counted || count > available) count = available;
    std::vector<std::uint8_t> bytes(count);
    if (!status) ReadBlock(file, bytes.data(), count);
    if (!status && ArchiveError) status = ReportArchiveError("cat", name, ArchiveError);
    std::uint32_t delivered = status ? 0 : static_cast<std::uint32_t>(FilePosition(file)) - offset;
    if (!status && delivered <= count && std::fwrite(bytes.data(), 1, delivered, stdout) != delivered) {
      std::fprintf(stderr, "vyrtool cat: cannot write the output\n");
      status = 1;
    }
    CloseFile(file);
  }
  CloseArchive(archive);
  if (std::fflush(stdout) != 0) status = 1;
  return status;
}
