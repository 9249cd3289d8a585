#include "host/sound_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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

#include "host/console.h"
#include "host/dos_file.h"
#include "host/host.h"
#include "host/listening_volume.h"
#include "host/settings_file.h"

namespace host {

SoundSettings Settings;

struct Module {
  std::vector<char> bytes;
};

namespace {

std::mutex Mixer;  // guards the song against being swapped while it is mixed
std::unique_ptr<openmpt::module_ext> Song;
openmpt::ext::interactive* Interactive = nullptr;
bool Playing = false;
bool Paused = false;  // under Mixer

// What is heard now, published by the mixer after each piece it mixes, so
// that the status query never waits on the mixing: position, pattern and row
// in 20 bits each, and whether a song plays.
std::atomic<std::uint64_t> Heard{0};
constexpr std::uint64_t HeardPlaying = 1ull << 63;

// Channel volumes asked for by the show, applied by the mixer before its next
// piece (so a fade never waits on the mixing either).
constexpr int MaxChannels = 256;
std::atomic<float> ChannelVolume[MaxChannels];
std::atomic<bool> VolumesChanged{false};
std::atomic<int> SongChannels{0};

// The 8-bit device path mixes 16-bit samples here first. A plain array: it
// has no destructor that could run while the audio thread still writes it.
constexpr std::size_t WideFrames = 1024;
std::int16_t Wide[WideFrames * 2];

std::atomic<int> Volume{FullVolume};
std::atomic<bool> Muted{false};

std::thread SilentMixer;
std::atomic<bool> SilentRunning{false};

std::thread Timer;
std::atomic<bool> TimerRunning{false};
std::atomic<void (*)()> TimerTick{nullptr};

std::uint64_t Field(int value) { return static_cast<std::uint64_t>(value) & 0xFFFFF; }

// The song's place now, packed for Heard; the mixer lock is held.
std::uint64_t SongPlace() {
  return HeardPlaying | Field(Song->get_current_order()) << 40 | Field(Song->get_current_pattern()) << 20 |
         Field(Song->get_current_row());
}

// The mixer lock is held by the callers of the functions below.
void ApplyVolumes() {
  if (!VolumesChanged.exchange(false, std::memory_order_acq_rel) || !Interactive) return;
  int channels = std::min(SongChannels.load(), MaxChannels);
  for (int c = 0; c < channels; ++c) Interactive->set_channel_volume(c, ChannelVolume[c].load());
}

// Renders frames into out (interleaved 16-bit stereo); silence when idle.
void Mix(std::int16_t* out, std::size_t frames, int rate) {
  if (!Playing || !Song || Paused) {
    std::memset(out, 0, frames * 4);
    return;
  }
  std::size_t done = 0;
  while (done < frames) {
    std::size_t n = Song->read_interleaved_stereo(rate, frames - done, out + done * 2);
    if (n == 0) break;
    done += n;
  }
  if (done < frames) std::memset(out + done * 2, 0, (frames - done) * 4);
}

// Where nothing plays the samples out later, what is heard is the end of the
// piece just mixed.
void Render(std::int16_t* out, std::size_t frames, int rate) {
  std::lock_guard<std::mutex> g(Mixer);
  ApplyVolumes();
  Mix(out, frames, rate);
  if (Playing && Song) Heard.store(SongPlace(), std::memory_order_release);
}

// A device plays what it is given one buffer later, so what is heard while it
// plays this buffer is the place at the start of it.
}  // namespace

void FillDeviceBuffer(std::uint8_t* stream, int length) {
  std::lock_guard<std::mutex> g(Mixer);
  ApplyVolumes();
  bool playing = Playing && Song;
  std::uint64_t before = playing ? SongPlace() : 0;
  const int volume = Volume.load(std::memory_order_relaxed);
  const bool muted = Muted.load(std::memory_order_relaxed);
  if (Settings.sixteenBit) {
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    Mix(samples, std::size_t(length) / 4, Settings.rate);
    ScaleForListener(samples, std::size_t(length) / 2, volume, muted);
  } else {
    // 8-bit unsigned output: the top byte of each 16-bit sample.
    std::size_t frames = std::size_t(length) / 2;
    for (std::size_t at = 0; at < frames; at += WideFrames) {
      std::size_t n = std::min(WideFrames, frames - at);
      Mix(Wide, n, Settings.rate);
      ScaleForListener(Wide, n * 2, volume, muted);
      for (std::size_t i = 0; i < n * 2; ++i) stream[at * 2 + i] = static_cast<std::uint8_t>((Wide[i] >> 8) + 128);
    }
  }
  if (playing) Heard.store(before, std::memory_order_release);
}

namespace {

// "No sound": the song runs on at real speed, silently, so positions advance.
void RunSilentMixer() {
  constexpr int Rate = 44100;
  constexpr std::size_t Chunk = 441;  // 10 ms
  std::vector<std::int16_t> scratch(Chunk * 2);
  auto next = std::chrono::steady_clock::now();
  while (SilentRunning.load()) {
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
    Render(scratch.data(), Chunk, Rate);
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

bool StartSoundKit() { return !SoundCard().startupFails; }

namespace {
bool ChosenBeforehand = false;
std::string ChosenDevice;
int ChosenRate = 0;
std::string RememberIn;

// The choice as the settings file keeps it: by name, since numbers change
// when a device comes or goes.
void Remember(const std::vector<std::string>& devices, int device, int rate) {
  if (RememberIn.empty()) return;
  std::string warning, error;
  UserSettings s = ReadSettings(RememberIn, &warning);
  s.sound = device >= 0 && device < int(devices.size()) ? devices[std::size_t(device)] : "none";
  s.rate = rate;
  if (!WriteSettings(RememberIn, s, &error))
    std::fprintf(stderr, "vyr: cannot keep the sound choice in %s: %s\n", RememberIn.c_str(), error.c_str());
}
}  // namespace

SetupResult ChooseSoundSettings(int* device, int* rate) {
  switch (SoundCard().setup) {
    case SoundCardConfig::Setup::Skipped: return SetupResult::Skipped;
    case SoundCardConfig::Setup::Fails: return SetupResult::Failed;
    case SoundCardConfig::Setup::Asks: break;
  }
  const std::vector<std::string> devices = SoundDeviceNames();
  if (ChosenBeforehand && CurrentHost() == HostKind::Window) {
    if (ChosenRate) *rate = ChosenRate;
    if (ChosenDevice == "none") {
      *device = NoSoundDevice;
    } else if (!ChosenDevice.empty()) {
      auto named = std::find(devices.begin(), devices.end(), ChosenDevice);
      if (named != devices.end())
        *device = int(named - devices.begin());
      else
        std::fprintf(stderr, "vyr: there is no sound device \"%s\"; the default output plays\n", ChosenDevice.c_str());
    }
    return SetupResult::Accepted;
  }
  const bool asking = SetupAsksTheUser();
  if (!RunSoundSetup(devices, device, rate)) return SetupResult::Skipped;
  if (asking) Remember(devices, *device, *rate);
  return SetupResult::Accepted;
}

void StartSilentMixer() {
  if (!SilentRunning.exchange(true)) SilentMixer = std::thread(RunSilentMixer);
}

void StopSilentMixer() {
  if (SilentRunning.exchange(false) && SilentMixer.joinable()) SilentMixer.join();
}

std::uint16_t DeviceBufferFrames(int rate) {
  // The power of two nearest to 20 ms of sound.
  std::uint32_t want = static_cast<std::uint32_t>(std::max(rate, 50)) / 50;
  std::uint32_t frames = 1;
  while (frames * 2 <= want) frames *= 2;
  if (want - frames > frames * 2 - want) frames *= 2;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(frames, 32768));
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
  // Far above any real module: a larger file is not read in at all.
  if (ok && size > ModuleSizeLimit) {
    DosClose(h);
    return ModuleLoad::NotAModule;
  }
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
  // No random dither on the 16-bit samples: the same song gives the same sound every run.
  song->ctl_set_integer("dither", 0);
  song->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, Settings.interpolate ? 2 : 1);
  auto* interactive = static_cast<openmpt::ext::interactive*>(song->get_interface(openmpt::ext::interactive_id));
  int channels = interactive ? std::min(song->get_num_channels(), MaxChannels) : 0;
  std::lock_guard<std::mutex> g(Mixer);
  Song = std::move(song);
  Interactive = interactive;
  for (auto& v : ChannelVolume) v.store(1.0f);
  VolumesChanged.store(false);
  SongChannels.store(channels);
  Playing = true;
  Paused = false;
  Heard.store(SongPlace(), std::memory_order_release);
  return true;
}

void StopModule() {
  std::lock_guard<std::mutex> g(Mixer);
  Playing = false;
  SongChannels.store(0);
  Heard.store(0, std::memory_order_release);
  Interactive = nullptr;
  Song.reset();
}

bool AudibleStatus(SongStatus* status) {
  std::uint64_t heard = Heard.load(std::memory_order_acquire);
  if (!(heard & HeardPlaying)) return false;
  *status =
      SongStatus{static_cast<std::uint32_t>(heard >> 40 & 0xFFFFF), static_cast<std::uint32_t>(heard >> 20 & 0xFFFFF),
                 static_cast<std::uint32_t>(heard & 0xFFFFF), 0};
  return true;
}

bool SetSongPosition(int order, int row) {
  std::lock_guard<std::mutex> g(Mixer);
  if (!Playing || !Song || order < 0 || order >= Song->get_num_orders() || row < 0) return false;
  Song->set_position_order_row(order, row);
  Heard.store(SongPlace(), std::memory_order_release);
  return true;
}

void PauseSong(bool paused) {
  std::lock_guard<std::mutex> g(Mixer);
  Paused = paused;
}

bool SetSongTime(double seconds) {
  std::lock_guard<std::mutex> g(Mixer);
  if (!Playing || !Song) return false;
  // libopenmpt lands on the start of a row at or after the time asked; from
  // a row start before it the song is played on, unheard, to the sample, so
  // that it stands where a song played from its start would (which, exactly
  // on a row's boundary, has not yet begun the row).
  seconds = std::max(seconds, 0.0);
  double start = Song->set_position_seconds(seconds);
  for (double back = 0.05; start > seconds - 1e-5 && seconds > 0 && back < 8; back *= 2)
    start = Song->set_position_seconds(seconds - back);
  if (start < seconds) {
    std::int16_t scratch[2048];
    // Counted in whole samples from the song's start, as a song played from
    // there has them: a time on a row's boundary is not yet in the next row.
    std::size_t frames =
        static_cast<std::size_t>(std::llround(seconds * Settings.rate) - std::llround(start * Settings.rate));
    while (frames > 0) {
      std::size_t n = Song->read_interleaved_stereo(Settings.rate, std::min<std::size_t>(frames, 1024), scratch);
      if (n == 0) break;
      frames -= n;
    }
  }
  Heard.store(SongPlace(), std::memory_order_release);
  return true;
}

namespace {

// A second reading of the module, never mixed, to look up its times.
std::unique_ptr<openmpt::module> SongTimes(const Module* module) {
  if (!module) return nullptr;
  try {
    return std::make_unique<openmpt::module>(module->bytes);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

double SongTimeAt(const Module* module, int order, int row) {
  std::unique_ptr<openmpt::module> song = SongTimes(module);
  if (!song || order < 0 || order >= song->get_num_orders() || row < 0) return -1;
  const int pattern = song->get_order_pattern(order);
  if (row >= song->get_pattern_num_rows(pattern)) return -1;
  return song->set_position_order_row(order, row);
}

double SongTimeAway(const Module* module, double seconds, int orders, int rows) {
  std::unique_ptr<openmpt::module> song = SongTimes(module);
  if (!song || song->get_num_orders() <= 0) return -1;
  song->set_position_seconds(std::max(seconds, 0.0));
  const int count = song->get_num_orders();
  auto rowsOf = [&](int o) { return std::max(1, song->get_pattern_num_rows(song->get_order_pattern(o))); };
  int order = song->get_current_order() + orders;
  if (order < 0) return 0;
  if (order >= count) return song->get_duration_seconds();
  int row = std::min(song->get_current_row(), rowsOf(order) - 1) + rows;
  while (row < 0 && order > 0) row += rowsOf(--order);
  while (order < count && row >= rowsOf(order)) row -= rowsOf(order++);
  if (row < 0) return 0;
  if (order >= count) return song->get_duration_seconds();
  return song->set_position_order_row(order, row);
}

bool SetChannelVolume(int channel, double volume) {
  if (channel < 0 || channel >= SongChannels.load()) return false;
  ChannelVolume[channel].store(static_cast<float>(volume));
  VolumesChanged.store(true, std::memory_order_release);
  return true;
}

double ChannelVolumeSetting(int channel) {
  if (channel < 0 || channel >= SongChannels.load()) return -1;
  return ChannelVolume[channel].load();
}

void MixOffline(std::uint32_t frames, std::vector<std::int16_t>* out) {
  out->assign(std::size_t(frames) * 2, 0);
  Render(out->data(), frames, 44100);
}

}  // namespace host

namespace {
SoundCardConfig SoundCardAnswers;
}  // namespace

void ConfigureSoundCard(const SoundCardConfig& config) { SoundCardAnswers = config; }
const SoundCardConfig& SoundCard() { return SoundCardAnswers; }

void ChooseSoundBeforehand(const std::string& device, int rate) {
  host::ChosenBeforehand = true;
  host::ChosenDevice = device;
  host::ChosenRate = rate;
}

void RememberSoundChoiceIn(const std::string& settingsPath) { host::RememberIn = settingsPath; }

void SetListeningVolume(int percent) { host::Volume.store(std::clamp(percent, 0, host::FullVolume)); }
int ListeningVolume() { return host::Volume.load(); }
void SetMuted(bool muted) { host::Muted.store(muted); }
bool ListeningMuted() { return host::Muted.load(); }
