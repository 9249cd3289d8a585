// vyrtool ls ARCHIVE: one line per member, in member-list order:
// method, compressed size, uncompressed size, checkpoints, name.
#include <cstdio>

#include "archive/archive_file.h"
#include "archive_errors.h"
#include "commands.h"

int CmdLs(int argc, char** argv) {
  if (argc != 2) return UsageError(*FindCommand(argv[0]));
  Archive* archive = OpenArchive(argv[1]);
  if (!archive) return ReportArchiveError("ls", argv[1], ArchiveError);
  for (const MemberEntry* m = archive->members; m; m = m->next) {
    unsigned checkpoints = 0;
    for (const Checkpoint* c = m->checkpoints; c; c = c->next) ++checkpoints;
    std::printf("%d %u %u %u %s\n", static_cast<int>(m->method), static_cast<unsigned>(m->compressedSize),
                static_cast<unsigned>(m->uncompressedSize), checkpoints, m->name);
  }
  CloseArchive(archive);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
