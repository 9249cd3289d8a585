// The host's sound: the output devices (SDL2's in sound_device.cpp, the
// page's in browser_sound_device.cpp) and the setup's choice of one, the
// background mixing (a device, or silent at real speed for "No sound") and
// the timer that calls the 60 Hz tick. The song itself, and the samples,
// come from the mixer (song_mixer.h), which needs no SDL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/song_mixer.h"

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
// What the user chose when the setup step asked (made is false when it did
// not ask): by name, since numbers change when a device comes or goes, and
// "none" for no sound. The player remembers it.
struct SetupChoice {
  bool made = false;
  std::string device;
  int rate = 0;
};
const SetupChoice& ChoiceAtSetup();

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

// The device's output level in percent (0: silent, FullLevel: the mix as it
// is), which the player's volume and mute set. It acts on what the device
// plays alone, never on the song or a capture, so every picture and every
// recorded sample stays the show's.
constexpr int FullLevel = 100;
void SetOutputLevel(int percent);
int OutputLevel();
// Scales interleaved 16-bit samples to percent of their level (clamped to 0
// to FullLevel), rounding toward zero.
void ScaleToLevel(std::int16_t* samples, std::size_t count, int percent);

bool StartTimer(std::uint32_t milliHertz, void (*callback)());
void StopTimer();

// The offline host mixes here, exactly count stereo frames at 44100 Hz.
void MixOffline(std::uint32_t frames, std::vector<std::int16_t>* out);
void (*TimerCallback())();

}  // namespace host
