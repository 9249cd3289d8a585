#include "driver/reload_data.h"

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "archive/memory_stream.h"
#include "assets/assets.h"
#include "driver/sequencer.h"
#include "driver/start_music.h"
#include "host/dos_file.h"
#include "music/music.h"

namespace {

constexpr const char* DataName = "vyr.dat";
constexpr const char* SongName = "system.xm";

// What R reads at most: far above the show's own files (under 2 MB each), so
// that a huge or sparse file is refused at once instead of freezing the show.
constexpr std::uint64_t FileLimit = 64u << 20;
// The loaders read a member into the stream buffer whole, and the bytes the
// members give are decoded once each; beyond these nothing would be shown.
constexpr std::uint64_t DecodedLimit = 64u << 20;

// The host's note about a file, without its "vyr: ", or else the fallback.
std::string Reason(const std::string& fallback) {
  // Taking the notes even when the fallback is used keeps them from being mixed with later ones.
  const std::vector<std::string> notes = DosTakeFileNotes();
  if (notes.empty()) return fallback;
  const std::string& note = notes.front();
  return note.rfind("vyr: ", 0) == 0 ? note.substr(5) : note;
}

// A private copy of the file (see DosOpenCopy), or false with why said.
bool CopyOf(const char* name, DosHandle& copy, std::string& why) {
  switch (DosOpenCopy(name, FileLimit, &copy)) {
    case DosCopy::Made: return true;
    case DosCopy::CannotOpen: why = Reason(std::string(name) + " cannot be opened"); break;
    case DosCopy::TooLarge: why = std::string(name) + " is larger than the show reads"; break;
    case DosCopy::Changed: why = std::string(name) + " changed while it was read"; break;
    case DosCopy::NoRoom: why = std::string(name) + ": no room for a copy of it"; break;
  }
  return false;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

// True when the file holds every byte its XM headers declare: its patterns,
// instruments and their samples' data. The module player takes a cut file
// and plays silence where its end is missing. Other layouts are left to it.
bool XmWhole(const std::vector<std::uint8_t>& b) {
  const std::uint64_t size = b.size();
  if (size < 80 || std::string(b.begin(), b.begin() + 17) != "Extended Module: " || Le16(b, 58) != 0x0104) return true;
  const std::uint32_t patterns = Le16(b, 70), instruments = Le16(b, 72);
  std::uint64_t at = 60 + std::uint64_t(Le32(b, 60));
  for (std::uint32_t p = 0; p < patterns; ++p) {
    if (at + 9 > size) return false;
    at += std::uint64_t(Le32(b, at)) + Le16(b, at + 7);
  }
  for (std::uint32_t i = 0; i < instruments; ++i) {
    if (at + 29 > size) return false;
    const std::uint64_t headerSize = Le32(b, at);
    const std::uint32_t samples = Le16(b, at + 27);
    if (samples == 0) {
      at += headerSize;
      continue;
    }
    if (at + 33 > size) return false;
    std::uint64_t sampleHeader = Le32(b, at + 29);
    if (sampleHeader == 0) sampleHeader = 40;
    at += headerSize;
    std::uint64_t data = 0;
    for (std::uint32_t s = 0; s < samples; ++s) {
      if (at + 4 > size) return false;
      data += Le32(b, at);
      at += sampleHeader;
    }
    at += data;
  }
  return at <= size;
}

// The song from its copy, loaded only when the file holds all of it.
MusicModule SongFrom(DosHandle copy, std::string& why) {
  std::uint32_t size = 0, got = 0;
  std::vector<std::uint8_t> bytes;
  bool read = DosFileSize(copy, &size) == 0;
  if (read) {
    bytes.resize(size);
    read = DosRead(copy, bytes.data(), size, &got) == 0 && got == size && DosSeek(copy, 0) == 0;
  }
  if (!read) {
    why = std::string(SongName) + " cannot be read";
    return nullptr;
  }
  if (!XmWhole(bytes)) {
    why = std::string(SongName) + " is cut short";
    return nullptr;
  }
  // The module player reads by name: the copy's name in /proc.
  const std::string copyName = "/proc/self/fd/" + std::to_string(copy);
  MusicModule song = MusicLoadModule(copyName.c_str());
  DosTakeFileNotes();  // any note would name the copy
  if (!song) why = std::string(SongName) + ": " + MusicErrorText(MusicLastError());
  return song;
}

// The archive as the show reads it: its end record there and counting the
// members found, each within what a loader takes and decoding, once, to its
// declared bytes.
bool ArchiveWhole(const Archive& archive, std::string& why) {
  const std::string name = DataName;
  if (archive.membersDeclared < 0) {
    why = name + " has no end record: it is cut short, or not an archive";
    return false;
  }
  std::uint32_t found = 0;
  std::uint64_t decoded = 0;
  for (const MemberEntry* m = archive.members; m; m = m->next) {
    found += 1;
    decoded += m->uncompressedSize;
    if (m->uncompressedSize > std::uint32_t(StreamBufferSize) || decoded > DecodedLimit) {
      why = name + ": " + m->name + " is larger than the show reads";
      return false;
    }
  }
  if (archive.headersFound != std::uint32_t(archive.membersDeclared) || found != archive.headersFound) {
    char text[160];
    DescribeEarlyEnd(archive, text, sizeof text);
    why = name + ": " + text;
    return false;
  }
  for (const MemberEntry* m = archive.members; m; m = m->next) {
    const std::int32_t error = CheckMember(archive, *m);
    if (error == 0) continue;
    why = name + ": " + m->name +
          (error == ArchiveDataRanOut ? ": its data end early"
           : error == ArchiveBadCrc   ? ": its data are not those it was packed from"
                                      : ": its data are damaged");
    return false;
  }
  return true;
}

}  // namespace

bool ReloadShowData(std::string& why) {
  DosTakeFileNotes();  // only this reload's notes count
  DosHandle songCopy = 0, dataCopy = 0;
  if (!CopyOf(SongName, songCopy, why)) return false;
  MusicModule song = SongFrom(songCopy, why);
  DosClose(songCopy);
  if (!song) return false;
  Archive* data = CopyOf(DataName, dataCopy, why) ? OpenArchiveOn(dataCopy, DataName) : nullptr;
  if (!data && why.empty()) why = std::string(DataName) + " cannot be read";
  DosTakeFileNotes();  // the check below says what is wrong, once
  if (!data || !ArchiveWhole(*data, why)) {
    if (data) CloseArchive(data);
    MusicFreeModule(song);
    return false;
  }
  // The names the last load missed are those of the old data.
  ForgetStreamsNotFound();
  FreeAssets();
  LoadAssets();
  CloseArchive(data);
  DosTakeFileNotes();  // a member missing is said at the end, as at start-up

  MusicStopModule(PlayHandle);
  MusicFreeModule(SongModule);
  SongModule = song;
  PlayHandle = MusicPlayModule(SongModule, true);
  if (PlayHandle == 0) {
    why = std::string(SongName) + " does not play: " + MusicErrorText(MusicLastError());
    return false;
  }
  return true;
}
