// The host's sound: output devices (SDL2, sound_device.cpp), the module
// player and mixer (libopenmpt, sound_host.cpp, no SDL) and the timer that
// calls the 60 Hz tick.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr int NoSoundDevice = -1;

struct SoundSettings {
  int device = NoSoundDevice;  // index into SoundDeviceNames(), or NoSoundDevice
  int rate = 44100;
  bool sixteenBit = false;
  bool interpolate = true;
};

// The sound kit's start-up; false when it cannot start.
bool StartSoundKit();

// The setup step: the user's choice of device and rate (console.h), or what
// the sound card's configuration makes of it.
enum class SetupResult { Accepted, Skipped, Failed };
SetupResult ChooseSoundSettings(int* device, int* rate);

// The host's audio output devices; empty when there is no sound card.
std::vector<std::string> SoundDeviceNames();
int DefaultSoundDevice();  // the host's default output, or NoSoundDevice

// Frames in the device's buffer at a mixing rate: about 20 ms, so the heard
// position moves in steps that small at every rate.
std::uint16_t DeviceBufferFrames(int rate);
bool OpenSoundDevice(const SoundSettings& settings);  // false: device not available
void CloseSoundDevice();
void StartMixing();
void StopMixing();

bool StartTimer(std::uint32_t milliHertz, void (*callback)());
void StopTimer();

enum class ModuleLoad { Ok, CannotOpen, CannotRead, NotAModule, NoMemory };
struct Module;
// A module file larger than this is refused as not a module.
constexpr std::uint32_t ModuleSizeLimit = 64u << 20;
ModuleLoad LoadModule(const char* path, Module** module);
void FreeModule(Module* module);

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

// Between the mixer and the output device: the settings the device was
// opened with; a device buffer of length bytes filled from the song (16-bit
// signed or 8-bit unsigned stereo, as the settings say, at the listener's
// volume); and the silent mixer that runs the song on in real time where
// there is no device.
extern SoundSettings Settings;
void FillDeviceBuffer(std::uint8_t* stream, int length);
void StartSilentMixer();
void StopSilentMixer();

// The offline host mixes here, exactly count stereo frames at 44100 Hz.
void MixOffline(std::uint32_t frames, std::vector<std::int16_t>* out);
void (*TimerCallback())();

}  // namespace host
