// Ordinary files only, for now: the ZIP members follow.
#include "archive/archive_file.h"

#include <cstring>

std::int32_t ArchiveError = 0;

Archive* OpenArchive(const char*) {
  ArchiveError = ArchiveFileNotFound;
  return nullptr;
}

void CloseArchive(Archive* archive) {
  ArchiveError = 0;
  if (!archive) ArchiveError = ArchiveNoArchive;
}

void CloseAllArchives() {}

void AssignFile(ArchiveFile& file, const char* name) {
  std::memset(&file, 0, sizeof file);
  file.handle = -1;
  file.mode = FileModeAssigned;
  std::strncpy(file.name, name, sizeof file.name - 1);
}

void ResetFile(ArchiveFile& file) {
  ArchiveError = 0;
  if (!DosFileExists(file.name)) {
    ArchiveError = ArchiveFileNotFound;
    return;
  }
  DosHandle h;
  if (std::int32_t e = DosOpenRead(file.name, &h)) {
    ArchiveError = e;
    return;
  }
  file.handle = h;
  file.mode = FileModeOrdinary;
}

static bool IsOpenOrdinary(const ArchiveFile& file) { return file.mode == FileModeOrdinary; }

std::int32_t FileLength(ArchiveFile& file) {
  std::uint32_t size = 0;
  if (IsOpenOrdinary(file)) ArchiveError = DosFileSize(file.handle, &size);
  return static_cast<std::int32_t>(size);
}

std::int32_t FilePosition(ArchiveFile& file) {
  std::uint32_t pos = 0;
  if (IsOpenOrdinary(file)) ArchiveError = DosTell(file.handle, &pos);
  return static_cast<std::int32_t>(pos);
}

void SeekFile(ArchiveFile& file, std::uint32_t position) {
  ArchiveError = 0;
  if (file.handle == 0) { ArchiveError = ArchiveNotOpen; return; }
  if (!IsOpenOrdinary(file)) { ArchiveError = DosFileNotOpen; return; }
  ArchiveError = DosSeek(file.handle, position);
}

void ReadBlock(ArchiveFile& file, void* destination, std::uint32_t count) {
  ArchiveError = 0;
  if (count == 0) return;
  if (file.handle == 0) { ArchiveError = ArchiveNotOpen; return; }
  if (!IsOpenOrdinary(file)) { ArchiveError = DosFileNotOpen; return; }
  std::uint32_t got = 0;
  ArchiveError = DosRead(file.handle, destination, count, &got);
}

void CloseFile(ArchiveFile& file) {
  ArchiveError = 0;
  if (file.handle == 0) { ArchiveError = ArchiveNotOpen; return; }
  if (!IsOpenOrdinary(file)) { ArchiveError = DosFileNotOpen; return; }
  ArchiveError = DosClose(file.handle);
  file.mode = FileModeAssigned;
}
