// vyrtool cat ARCHIVE NAME [--offset N] [--count N]: the member's bytes on
// standard output, read the way the show reads: with the archive open, an
// ordinary file of that name comes first. The range is read in pieces of
// bounded size, whatever the member declares; every decoded read starts again
// at the nearest checkpoint, so the pieces are large. Data that ends before the
// range does is an error, never padding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/archive_file.h"
#include "archive_errors.h"
#include "commands.h"

namespace {

constexpr std::uint32_t CatPieceSize = 8u << 20;

}  // namespace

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
    std::vector<std::uint8_t> piece(std::min<std::uint32_t>(count, CatPieceSize));
    std::uint32_t done = 0;
    while (!status && done < count) {
      const std::uint32_t want = std::min<std::uint32_t>(count - done, CatPieceSize);
      const std::uint32_t got = ReadBlockCounted(file, piece.data(), want);
      if (ArchiveError) {
        status = ReportArchiveError("cat", name, ArchiveError);
        break;
      }
      if (std::fwrite(piece.data(), 1, got, stdout) != got) {
        std::fprintf(stderr, "vyrtool cat: cannot write the output\n");
        status = 1;
      }
      done += got;
      if (!status && got < want) {
        std::fprintf(stderr, "vyrtool cat: %s: the data ends after %u of the %u bytes asked for\n", name,
                     static_cast<unsigned>(done), static_cast<unsigned>(count));
        status = 1;
      }
    }
    CloseFile(file);
  }
  CloseArchive(archive);
  if (std::fflush(stdout) != 0) status = 1;
  return status;
}
