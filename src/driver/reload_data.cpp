/*
 * Loads the song and tests the archive beside the data in use, then swaps both in. Until the tests
 * pass, a failure frees only what this call opened, and the running show keeps its own data.
 */
#include "driver/reload_data.h"

#include <vector>

#include "archive/archive_file.h"
#include "assets/assets.h"
#include "driver/sequencer.h"
#include "driver/start_music.h"
#include "host/dos_file.h"
#include "music/music.h"

namespace {

constexpr const char* DataName = "vyr.dat";
constexpr const char* SongName = "system.xm";

// The host's note about a file, without its "vyr: ", or else the fallback.
std::string Reason(const std::string& fallback) {
  // Taking the notes even when the fallback is used keeps them from being mixed with later ones.
  const std::vector<std::string> notes = DosTakeFileNotes();
  if (notes.empty()) return fallback;
  const std::string& note = notes.front();
  return note.rfind("vyr: ", 0) == 0 ? note.substr(5) : note;
}

// Every member as the loaders would read it, to its last byte.
bool MembersDecode(const Archive& archive, std::string& why) {
  // One 64 KB buffer kept between calls, so two threads must not run this at once.
  static std::vector<std::uint8_t> chunk(1 << 16);
  for (const MemberEntry* member = archive.members; member; member = member->next) {
    ArchiveFile file;
    AssignFile(file, member->name);
    ResetFile(file);
    const std::int32_t length = FileLength(file);
    std::uint32_t read = 0;
    while (ArchiveError == 0 && read < std::uint32_t(length)) {
      const std::uint32_t got = ReadBlockCounted(file, chunk.data(), std::uint32_t(chunk.size()));
      // A read of nothing ends the loop even without an error; the length test below then reports
      // the member as short.
      if (got == 0) break;
      read += got;
    }
    // Saved before CloseFile, so that closing cannot change the verdict.
    const std::int32_t error = ArchiveError;
    const bool whole = error == 0 && length >= 0 && read == std::uint32_t(length);
    CloseFile(file);
    if (!whole) {
      why = std::string(DataName) + ": " + member->name +
            (error == 0 || error == ArchiveDataRanOut ? ": its data end early" : ": its data are damaged");
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReloadShowData(std::string& why) {
  DosTakeFileNotes();  // only this reload's notes count
  MusicModule song = MusicLoadModule(SongName);
  if (!song) {
    why = Reason(std::string(SongName) + ": " + MusicErrorText(MusicLastError()));
    return false;
  }
  Archive* data = OpenArchive(DataName);
  bool sound = data && !ArchiveEndedEarly(*data);
  if (!data)
    why = Reason(std::string(DataName) + " cannot be opened");
  else if (!sound)
    why = Reason(std::string(DataName) + " is cut short");
  // When a test above failed, MembersDecode is not run: a null archive is not dereferenced and the
  // reason already in why survives.
  sound = sound && MembersDecode(*data, why);
  if (!sound) {
    if (data) CloseArchive(data);
    MusicFreeModule(song);
    return false;
  }
  // Both files have passed their tests, so replacing starts only here.
  FreeAssets();
  LoadAssets();
  CloseArchive(data);
  DosTakeFileNotes();  // a member missing is said at the end, as at start-up

  // The old song is stopped before its module is freed, since playback uses it.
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
