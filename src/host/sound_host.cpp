#include "host/sound_host.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "host/dos_file.h"
#include "host/host.h"
#include "host/sdl_driver.h"

namespace host {

struct Module {
  std::vector<char> bytes;
};

namespace {

std::mutex Mixer;  // guards everything below that the audio threads touch
std::unique_ptr<openmpt::module_ext> Song;
openmpt::ext::interactive* Interactive = nullptr;
SongStatus Heard{};
bool Playing = false;
SoundSettings Settings;
bool SoundInitialised = false;

SDL_AudioDeviceID Device = 0;
std::thread SilentMixer;
std::atomic<bool> SilentRunning{false};

std::thread Timer;
std::atomic<bool> TimerRunning{false};
std::atomic<void (*)()> TimerTick{nullptr};

bool RealAudioDriver() {
  return SdlDriverUsable(SDL_GetCurrentAudioDriver(), "SDL_AUDIODRIVER", {"dummy", "disk"});
}

bool InitAudio() {
  if (!SoundInitialised) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SoundInitialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  return SoundInitialised && RealAudioDriver();
}

SongStatus CurrentStatus() {
  return {static_cast<std::uint32_t>(Song->get_current_order()),
          static_cast<std::uint32_t>(Song->get_current_pattern()),
          static_cast<std::uint32_t>(Song->get_current_row()), 0};
}

// Renders frames into out (interleaved 16-bit stereo); silence when idle.
// A device plays what it is given one buffer later, so there the status heard
// is the one at the start of the chunk; elsewhere it is the one at its end.
void Render(std::int16_t* out, std::size_t frames, int rate, bool deviceLatency) {
  std::lock_guard<std::mutex> g(Mixer);
  if (!Playing || !Song) {
    std::memset(out, 0, frames * 4);
    return;
  }
  SongStatus before = CurrentStatus();
  std::size_t done = 0;
  while (done < frames) {
    std::size_t n = Song->read_interleaved_stereo(rate, frames - done, out + done * 2);
    if (n == 0) break;
    done += n;
  }
  if (done < frames) std::memset(out + done * 2, 0, (frames - done) * 4);
  Heard = deviceLatency ? before : CurrentStatus();
}

void DeviceCallback(void*, Uint8* stream, int length) {
  if (Settings.sixteenBit) {
    Render(reinterpret_cast<std::int16_t*>(stream), std::size_t(length) / 4, Settings.rate, true);
    return;
  }
  // 8-bit unsigned output: the top byte of each 16-bit sample.
  std::size_t frames = std::size_t(length) / 2;
  static std::vector<std::int16_t> wide;  // only the audio thread uses it
  wide.resize(frames * 2);
  Render(wide.data(), frames, Settings.rate, true);
  for (std::size_t i = 0; i < frames * 2; ++i) stream[i] = static_cast<Uint8>((wide[i] >> 8) + 128);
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
    Render(scratch.data(), Chunk, Rate, false);
  }
}

void RunTimer(std::uint32_t milliHertz) {
  const auto period = std::chrono::nanoseconds(1'000'000'000'000ull / milliHertz);
  auto next = std::chrono::steady_clock::now();
  while (TimerRunning.load()) {
    next += period;
    std::this_thread::sleep_until(next);
    if (auto tick = TimerTick.load()) tick();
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
  if (settings.device == NoSoundDevice) return true;
  std::vector<std::string> names = SoundDeviceNames();
  if (settings.device < 0 || settings.device >= static_cast<int>(names.size())) return false;
  SDL_AudioSpec want{};
  want.freq = settings.rate;
  want.format = settings.sixteenBit ? AUDIO_S16SYS : AUDIO_U8;
  want.channels = 2;
  want.samples = 1024;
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
  } else if (!SilentRunning.exchange(true)) {
    SilentMixer = std::thread(RunSilentMixer);
  }
}

void StopMixing() {
  if (Device) SDL_PauseAudioDevice(Device, 1);
  if (SilentRunning.exchange(false) && SilentMixer.joinable()) SilentMixer.join();
}

bool StartTimer(std::uint32_t milliHertz, void (*callback)()) {
  if (milliHertz == 0) return false;
  TimerTick.store(callback);
  if (CurrentHost() == HostKind::Offline) return true;  // ticks come per frame
  if (!TimerRunning.exchange(true)) Timer = std::thread(RunTimer, milliHertz);
  return true;
}

void StopTimer() {
  if (TimerRunning.exchange(false) && Timer.joinable()) Timer.join();
  TimerTick.store(nullptr);
}

void (*TimerCallback())() { return TimerTick.load(); }

ModuleLoad LoadModule(const char* path, Module** module) {
  DosHandle h;
  if (DosOpenRead(path, &h) != 0) return ModuleLoad::CannotOpen;
  std::uint32_t size = 0;
  auto m = std::unique_ptr<Module>(new (std::nothrow) Module);
  if (!m) {
    DosClose(h);
    return ModuleLoad::NoMemory;
  }
  std::uint32_t got = 0;
  bool ok = DosFileSize(h, &size) == 0;
  if (ok) {
    m->bytes.resize(size);
    ok = DosRead(h, m->bytes.data(), size, &got) == 0 && got == size;
  }
  DosClose(h);
  if (!ok) return ModuleLoad::CannotRead;
  try {
    openmpt::module_ext probe(m->bytes);  // is it a module at all?
  } catch (...) {
    return ModuleLoad::NotAModule;
  }
  *module = m.release();
  return ModuleLoad::Ok;
}

void FreeModule(Module* module) { delete module; }

bool PlayModule(Module* module, bool loop) {
  if (!module) return false;
  std::unique_ptr<openmpt::module_ext> song;
  try {
    song = std::make_unique<openmpt::module_ext>(module->bytes);
  } catch (...) {
    return false;
  }
  song->set_repeat_count(loop ? -1 : 0);
  song->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, Settings.interpolate ? 2 : 1);
  std::lock_guard<std::mutex> g(Mixer);
  Song = std::move(song);
  Interactive = static_cast<openmpt::ext::interactive*>(Song->get_interface(openmpt::ext::interactive_id));
  Heard = CurrentStatus();
  Playing = true;
  return true;
}

void StopModule() {
  std::lock_guard<std::mutex> g(Mixer);
  Playing = false;
  Interactive = nullptr;
  Song.reset();
}

bool AudibleStatus(SongStatus* status) {
  std::lock_guard<std::mutex> g(Mixer);
  if (!Playing) return false;
  *status = Heard;
  return true;
}

bool SetChannelVolume(int channel, double volume) {
  std::lock_guard<std::mutex> g(Mixer);
  if (!Song || !Interactive || channel < 0 || channel >= Song->get_num_channels()) return false;
  Interactive->set_channel_volume(channel, volume);
  return true;
}

double ChannelVolume(int channel) {
  std::lock_guard<std::mutex> g(Mixer);
  if (!Song || !Interactive || channel < 0 || channel >= Song->get_num_channels()) return -1;
  return Interactive->get_channel_volume(channel);
}

void MixOffline(std::uint32_t frames, std::vector<std::int16_t>* out) {
  out->assign(std::size_t(frames) * 2, 0);
  Render(out->data(), frames, 44100, false);
}

}  // namespace host
