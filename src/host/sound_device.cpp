// The window's sound output: an SDL2 audio device playing what the mixer
// (sound_host.cpp) mixes, or the silent mixer where there is no device.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/sdl_driver.h"
#include "host/sound_host.h"

namespace host {

namespace {

SDL_AudioDeviceID Device = 0;
bool SoundInitialised = false;

bool RealAudioDriver() { return SdlDriverUsable(SDL_GetCurrentAudioDriver(), "SDL_AUDIODRIVER", {"dummy", "disk"}); }

bool InitAudio() {
  if (!SoundInitialised) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SoundInitialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  return SoundInitialised && RealAudioDriver();
}

void DeviceCallback(void*, Uint8* stream, int length) { FillDeviceBuffer(stream, length); }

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
  } else {
    StartSilentMixer();
  }
}

void StopMixing() {
  if (Device) SDL_PauseAudioDevice(Device, 1);
  StopSilentMixer();
}

}  // namespace host
