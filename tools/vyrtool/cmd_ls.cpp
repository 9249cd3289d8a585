// vyrtool ls ARCHIVE: a header, then one line per member in member-list order:
// method, compressed size, uncompressed size, checkpoints, name.
#include <cstdio>

#include "archive_access.h"
#include "commands.h"
#include "host/text_escape.h"

int CmdLs(int argc, char** argv) {
  if (argc != 2) return UsageError(*FindCommand(argv[0]), argc < 2 ? "give an archive" : "give one archive");
  Archive* archive = OpenNamedArchive("ls", argv[1]);
  if (!archive) return ExitFailure;
  std::printf("method compressed uncompressed checkpoints name\n");
  for (const MemberEntry* m = archive->members; m; m = m->next) {
    // Members of one name share one checkpoint list, so its length is stored, not walked.
    std::printf("%d %u %u %u %s\n", static_cast<int>(m->method), static_cast<unsigned>(m->compressedSize),
                static_cast<unsigned>(m->uncompressedSize), static_cast<unsigned>(m->checkpointCount),
                host::EscapeControls(m->name).c_str());
  }
  CloseArchive(archive);
  return std::fflush(stdout) == 0 ? 0 : ExitFailure;
}
