// The sound kit's mixer: the module (libopenmpt) played, its status, its
// times and channel volumes, mixed into 16-bit stereo on request. No device
// and no thread of its own: the audio device (sound_host.h), the offline
// host and the browser page each ask it for samples as they need them.
#pragma once
#include <cstddef>
#include <cstdint>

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
// Song times in the module itself, whatever plays: where the row of the order
// begins, and the time some orders and rows away from a time (held within
// the song; orders first, the row kept, then rows). Negative when the module
// has no such place.
double SongTimeAt(const Module* module, int order, int row);
double SongTimeAway(const Module* module, double seconds, int orders, int rows);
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
