// mkdata OUTDIR: writes the show's data, "vyr.dat" and "system.xm", into OUTDIR.
#include <cstdio>
#include <string>

#include "show_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdata OUTDIR\n");
    return 2;
  }
  std::string dir = argv[1];
  if (!WriteShowArchive(dir + "/vyr.dat")) return 1;
  if (!WriteShowMusic(dir + "/system.xm")) return 1;
  return 0;
}
