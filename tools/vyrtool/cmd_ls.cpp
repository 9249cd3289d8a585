// vyrtool ls: the members of an archive (filled in with the archive layer).
#include <cstdio>

#include "commands.h"

int CmdLs(int argc, char** argv) {
  if (argc != 2) return UsageError(*FindCommand(argv[0]));
  std::fprintf(stderr, "vyrtool ls: %s: archive reading is not built yet\n", argv[1]);
  return 1;
}
