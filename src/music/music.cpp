/*
 * Keeps the state of one sound device and one playing song, and hands the work itself to the
 * host's sound functions. MusicStartup sets the defaults, MusicSetOption and MIDASconfig change
 * them, and MusicInit opens the device with the result, which MusicStartBackground requires.
 * MusicPlayModule returns a handle that the calls on the playing song must present. Failures go
 * through Fail into LastError, which a later success does not clear; only MusicStartup does.
 */
#include "music/music.h"

#include "host/sound_host.h"

struct MusicModuleRecord {
  host::Module* module;
};

namespace {

int LastError = MusicErrorNone;
host::SoundSettings Settings;
int OutputMode = MusicOutputStereo | MusicOutput16Bit;
bool DeviceOpen = false;
bool Playing = false;
// Counts up with each song started, so the handle of an earlier song no longer matches and its
// calls fail with MusicErrorNotPlaying.
MusicPlayHandle CurrentPlay = 0;
std::uint32_t LastPosition = 0;
std::uint32_t Loops = 0;

// Returns false so that a caller can record the error and leave in one statement; MusicPlayModule
// turns that into handle 0 with a comma expression.
bool Fail(int error) {
  LastError = error;
  return false;
}

}  // namespace

int MusicLastError() { return LastError; }

bool MusicStartup() {
  LastError = MusicErrorNone;
  Settings = host::SoundSettings{};
  Settings.device = host::DefaultSoundDevice();
  OutputMode = MusicOutputStereo | MusicOutput16Bit;
  if (!host::StartSoundKit()) return Fail(MusicErrorNoResources);
  return true;
}

bool MusicSetOption(int option, int value) {
  switch (option) {
    case MusicOptionMixRate:
      // Both ends are allowed; a rate outside them leaves the earlier one in place.
      if (value < 8000 || value > 96000) return Fail(MusicErrorBadArguments);
      Settings.rate = value;
      return true;
    case MusicOptionOutputMode: OutputMode = value; return true;
    case MusicOptionMixQuality: Settings.interpolate = value != 0; return true;
    default: return Fail(MusicErrorBadArguments);
  }
}

bool MIDASconfig() {
  // The setup works on copies, so a skipped or failed one leaves Settings as it was.
  int device = Settings.device;
  int rate = Settings.rate;
  switch (host::ChooseSoundSettings(&device, &rate)) {
    case host::SetupResult::Accepted: break;
    case host::SetupResult::Skipped: return false;  // no error: the defaults stay
    case host::SetupResult::Failed: return Fail(MusicErrorDeviceUnavailable);
  }
  Settings.device = device;
  Settings.rate = rate;
  return true;
}

bool MusicInit() {
  // The output mode is read here, so a change made after this call has no effect until the next
  // MusicInit.
  Settings.sixteenBit = (OutputMode & MusicOutput8Bit) == 0;
  if (!host::OpenSoundDevice(Settings)) return Fail(MusicErrorDeviceUnavailable);
  DeviceOpen = true;
  return true;
}

bool MusicSetTimer(std::uint32_t milliHertz, bool, MusicTimerCallback tick, MusicTimerCallback, MusicTimerCallback) {
  if (!host::StartTimer(milliHertz, tick)) return Fail(MusicErrorBadArguments);
  return true;
}

bool MusicStartBackground(int) {
  if (!DeviceOpen) return Fail(MusicErrorDeviceUnavailable);
  host::StartMixing();
  return true;
}

MusicModule MusicLoadModule(const char* fileName) {
  host::Module* module = nullptr;
  switch (host::LoadModule(fileName, &module)) {
    case host::ModuleLoad::Ok: break;
    case host::ModuleLoad::CannotOpen: Fail(MusicErrorCannotOpen); return nullptr;
    case host::ModuleLoad::CannotRead: Fail(MusicErrorCannotRead); return nullptr;
    case host::ModuleLoad::NotAModule: Fail(MusicErrorBadModule); return nullptr;
    case host::ModuleLoad::NoMemory: Fail(MusicErrorOutOfMemory); return nullptr;
  }
  // The caller owns the record and gives it back through MusicFreeModule.
  return new MusicModuleRecord{module};
}

MusicPlayHandle MusicPlayModule(MusicModule module, bool loop) {
  if (!module) return Fail(MusicErrorBadArguments), 0;
  if (!host::PlayModule(module->module, loop)) return Fail(MusicErrorBadModule), 0;
  Playing = true;
  // Starting from zero keeps the last song's position from counting as a loop in the first status
  // of this one.
  LastPosition = 0;
  Loops = 0;
  return ++CurrentPlay;
}

bool MusicGetStatus(MusicPlayHandle play, PlayStatus* status) {
  host::SongStatus s;
  if (!Playing || play != CurrentPlay || !host::AudibleStatus(&s)) return Fail(MusicErrorNotPlaying);
  // A loop is noticed only as a drop between two calls: position 40 followed by 0 adds one.
  if (s.position < LastPosition) ++Loops;  // the song started over
  LastPosition = s.position;
  *status = PlayStatus{s.position, s.pattern, s.row, 0, Loops};
  return true;
}

bool MusicSetPosition(MusicPlayHandle play, int position, int row) {
  if (!Playing || play != CurrentPlay) return Fail(MusicErrorNotPlaying);
  if (!host::SetSongPosition(position, row)) return Fail(MusicErrorBadArguments);
  LastPosition = static_cast<std::uint32_t>(position);
  return true;
}

bool MusicPause(MusicPlayHandle play, bool paused) {
  if (!Playing || play != CurrentPlay) return Fail(MusicErrorNotPlaying);
  host::PauseSong(paused);
  return true;
}

bool MusicSetTime(MusicPlayHandle play, double seconds) {
  if (!Playing || play != CurrentPlay) return Fail(MusicErrorNotPlaying);
  if (!host::SetSongTime(seconds)) return Fail(MusicErrorNotPlaying);
  // Moved by hand, not looped: the next status counts no loop.
  host::SongStatus s;
  if (host::AudibleStatus(&s)) LastPosition = s.position;
  return true;
}

bool MusicRowStarts(MusicModule module, std::vector<MusicRowStart>* rows) {
  if (!module) return Fail(MusicErrorBadArguments);
  // Every step one tick of the offline show: 1/60 s at 44100 Hz.
  constexpr int Rate = 44100;
  // 44100 / 60 = 735 samples, exactly one frame.
  constexpr std::size_t FrameSamples = 735;
  // 60 frames x 60 seconds x 60 minutes = 216000 steps, a bound for a song that would otherwise go
  // on.
  constexpr std::size_t LongestSong = 60 * 60 * 60;  // an hour of frames
  rows->clear();
  for (const host::RowStart& r : host::SongRowStarts(module->module, Rate, FrameSamples, LongestSong))
    rows->push_back(MusicRowStart{r.position, r.row, static_cast<std::int32_t>(r.step)});
  // A song without a single row start is reported as a bad module, with the list left empty.
  if (rows->empty()) return Fail(MusicErrorBadModule);
  return true;
}

bool MusicFadeChannel(MusicPlayHandle play, int channel, int level) {
  if (!Playing || play != CurrentPlay) return Fail(MusicErrorNotPlaying);
  // Levels outside 0 to 63 are clamped, not refused; the host gets a fraction, so 63 becomes 1.0
  // and 21 a third.
  if (level < 0) level = 0;
  if (level > 63) level = 63;
  if (!host::SetChannelVolume(channel, level / 63.0)) return Fail(MusicErrorBadChannel);
  return true;
}

bool MusicStopModule(MusicPlayHandle play) {
  if (!Playing || play != CurrentPlay) return Fail(MusicErrorNotPlaying);
  host::StopModule();
  Playing = false;
  return true;
}

bool MusicFreeModule(MusicModule module) {
  if (!module) return Fail(MusicErrorBadArguments);
  // The host's module goes first, as its pointer is kept in the record deleted next.
  host::FreeModule(module->module);
  delete module;
  return true;
}

bool MusicStopBackground() {
  host::StopMixing();
  return true;
}

// Can be called with no song playing: the song is stopped only if there is one. With Playing
// cleared, handles still held by the caller are refused.
bool MusicClose() {
  host::StopTimer();
  if (Playing) host::StopModule();
  Playing = false;
  host::CloseSoundDevice();
  DeviceOpen = false;
  return true;
}
