// The window's sound output on SDL2: the audio device playing what the mixer
// mixes, or the silent mixer at real speed for "No sound". The page has its
// own (browser_sound_device.cpp).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/sdl_driver.h"
#include "host/sound_host.h"

namespace host {

namespace {

SoundSettings Settings;
bool SoundInitialised = false;

// The 8-bit device path mixes 16-bit samples here first. A plain array: it
// has no destructor that could run while the audio thread still writes it.
constexpr std::size_t WideFrames = 1024;
std::int16_t Wide[WideFrames * 2];

SDL_AudioDeviceID Device = 0;
std::thread SilentMixer;
std::atomic<bool> SilentRunning{false};

bool RealAudioDriver() { return SdlDriverUsable(SDL_GetCurrentAudioDriver(), "SDL_AUDIODRIVER", {"dummy", "disk"}); }

bool InitAudio() {
  if (!SoundInitialised) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SoundInitialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  return SoundInitialised && RealAudioDriver();
}

// A device plays what it is given one buffer later, so what is heard while it
// plays this buffer is the place at the start of it.
void DeviceCallback(void*, Uint8* stream, int length) {
  const int level = OutputLevel();
  if (Settings.sixteenBit) {
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    MixSong(samples, std::size_t(length) / 4, Settings.rate, Heard::AtStart);
    ScaleToLevel(samples, std::size_t(length) / 2, level);
  } else {
    // 8-bit unsigned output: the top byte of each 16-bit sample.
    std::size_t frames = std::size_t(length) / 2;
    for (std::size_t at = 0; at < frames; at += WideFrames) {
      std::size_t n = std::min(WideFrames, frames - at);
      MixSong(Wide, n, Settings.rate, at == 0 ? Heard::AtStart : Heard::Unchanged);
      ScaleToLevel(Wide, n * 2, level);
      for (std::size_t i = 0; i < n * 2; ++i) stream[at * 2 + i] = static_cast<Uint8>((Wide[i] >> 8) + 128);
    }
  }
}

// "No sound": the song runs on at real speed, silently, so positions advance.
void RunSilentMixer() {
  constexpr int Rate = 44100;
  constexpr std::size_t Chunk = 441;  // 10 ms
  std::vector<std::int16_t> scratch(Chunk * 2);
  auto next = std::chrono::steady_clock::now();
  while (SilentRunning.load()) {
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
    MixSong(scratch.data(), Chunk, Rate, Heard::AtEnd);
  }
}

}  // namespace

std::vector<std::string> SoundDeviceNames() {
  std::vector<std::string> names;
  if (CurrentHost() != HostKind::Window || !InitAudio()) return names;
  int count = SDL_GetNumAudioDevices(0);
  if (count < 0) {
    names.push_back("Default output");  // the driver cannot list, but can play
    return names;
  }
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    names.push_back(name ? name : "Audio output");
  }
  return names;
}

int DefaultSoundDevice() { return SoundDeviceNames().empty() ? NoSoundDevice : 0; }

bool OpenSoundDevice(const SoundSettings& settings) {
  Settings = settings;
  ConfigureMixer(settings.rate, settings.interpolate);
  if (SoundCard().deviceUnavailable) return false;
  if (settings.device == NoSoundDevice) return true;
  std::vector<std::string> names = SoundDeviceNames();
  if (settings.device < 0 || settings.device >= static_cast<int>(names.size())) return false;
  SDL_AudioSpec want{};
  want.freq = settings.rate;
  want.format = settings.sixteenBit ? AUDIO_S16SYS : AUDIO_U8;
  want.channels = 2;
  want.samples = DeviceBufferFrames(settings.rate);
  want.callback = DeviceCallback;
  // A device that cannot be listed by name is opened as the default one.
  int count = SDL_GetNumAudioDevices(0);
  const char* name = count > 0 ? SDL_GetAudioDeviceName(settings.device, 0) : nullptr;
  SDL_AudioSpec have{};
  Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (Device == 0) return false;
  Settings.rate = have.freq;
  ConfigureMixer(have.freq, settings.interpolate);
  return true;
}

void CloseSoundDevice() {
  StopMixing();
  if (Device) SDL_CloseAudioDevice(Device);
  Device = 0;
  if (SoundInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SoundInitialised = false;
}

void StartMixing() {
  if (CurrentHost() == HostKind::Offline) return;  // the offline host mixes per frame
  if (Device) {
    SDL_PauseAudioDevice(Device, 0);
  } else if (!SilentRunning.exchange(true)) {
    SilentMixer = std::thread(RunSilentMixer);
  }
}

void StopMixing() {
  if (Device) SDL_PauseAudioDevice(Device, 1);
  if (SilentRunning.exchange(false) && SilentMixer.joinable()) SilentMixer.join();
}

}  // namespace host
