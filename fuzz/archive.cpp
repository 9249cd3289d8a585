// Arbitrary bytes as an archive: open it, then read every member through the
// file layer and as a memory stream, at its start, middle and end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "archive/archive_file.h"
#include "archive/memory_stream.h"

namespace {

std::uint8_t Output[65536];

void ReadAt(ArchiveFile& file, std::uint32_t position, std::uint32_t count) {
  SeekFile(file, position);
  ReadBlock(file, Output, count);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Work in an empty folder, so that member names meet no ordinary files.
  char dir[] = "/tmp/vyr-fuzz-archive-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  AllocateStreamBuffer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FILE* out = std::fopen("fuzz.dat", "wb");
  if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) std::abort();

  Archive* archive = OpenArchive("fuzz.dat");
  if (!archive) std::abort();
  for (const MemberEntry* m = archive->members; m; m = m->next) {
    if (DosFileExists(m->name)) continue;  // it would read that file instead
    ArchiveFile file;
    AssignFile(file, m->name);
    ResetFile(file);
    if (ArchiveError) std::abort();
    auto length = static_cast<std::uint32_t>(FileLength(file));
    ReadAt(file, 0, sizeof Output);
    ReadAt(file, length / 2, 4096);
    ReadAt(file, length - (length > 10 ? 10 : length), 100);
    ReadAt(file, length, 1);
    CloseFile(file);

    MemoryStream stream;
    OpenMemoryStream(stream, m->name);
    StreamSeek(stream, stream.size - 8);
    StreamRead(stream, Output, 64);
    CloseMemoryStream(stream);
  }
  CloseArchive(archive);
  if (ArchiveList) std::abort();
  return 0;
}
