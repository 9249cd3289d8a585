// The sound kit's mixer: the module (libopenmpt) played, its status, its
// times and channel volumes, mixed into 16-bit stereo on request. No device
// and no thread of its own: the audio device (sound_host.h), the offline
// host and the browser page each ask it for samples as they need them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

enum class ModuleLoad { Ok, CannotOpen, CannotRead, NotAModule, NoMemory };
struct Module;
// A module file larger than this is refused as not a module.
constexpr std::uint32_t ModuleSizeLimit = 64u << 20;
ModuleLoad LoadModule(const char* path, Module** module);
void FreeModule(Module* module);

// The rate the song is mixed at and counted in (where a seek lands), and
// whether it is interpolated; set before PlayModule.
void ConfigureMixer(int rate, bool interpolate);

bool PlayModule(Module* module, bool loop);  // the mixer plays it from the start
void StopModule();
struct SongStatus {
  std::uint32_t position, pattern, row, loops;
};
bool AudibleStatus(SongStatus* status);    // false when nothing is playing
bool SetSongPosition(int order, int row);  // false when nothing plays or there is no such place
// The player's hold on the song: paused, it mixes silence and stands still;
// moved to a time, it plays on from there.
void PauseSong(bool paused);
bool SetSongTime(double seconds);  // false when nothing plays
// The module's own timeline, whatever plays: the song played once from its
// start, unheard, in steps of step frames at rate (at most maxSteps), and
// each row as a status read after a step first reports it, with that step
// (the first: position 0, row 0 at step 0). A row shorter than a step may
// never be reported. Empty when the module cannot be read.
struct RowStart {
  std::uint32_t position, row;
  std::int64_t step;
};
std::vector<RowStart> SongRowStarts(const Module* module, int rate, std::size_t step, std::size_t maxSteps);
bool SetChannelVolume(int channel, double volume);  // volume 0..1
double ChannelVolumeSetting(int channel);           // as last set; -1 when there is no such channel

// What the status tells once a piece is mixed: where the piece began (a
// device that plays it one buffer later), where it ends (nothing plays it
// later: the offline host), or what it told before (the next piece of the
// same buffer).
enum class Heard { AtStart, AtEnd, Unchanged };
// Mixes frames of the playing song, interleaved 16-bit stereo at rate, into
// out; silence when nothing plays or the song is paused. Safe from any thread.
void MixSong(std::int16_t* out, std::size_t frames, int rate, Heard heard);

}  // namespace host
