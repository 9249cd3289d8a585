#include "host/song_mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "host/dos_file.h"

namespace host {

struct Module {
  std::vector<char> bytes;
};

namespace {

std::mutex Mixer;  // guards the song against being swapped while it is mixed
std::unique_ptr<openmpt::module_ext> Song;
openmpt::ext::interactive* Interactive = nullptr;
bool Playing = false;
bool Paused = false;  // under Mixer
int MixRate = 44100;
bool Interpolate = true;

// What is heard now, published by the mixer after each piece it mixes, so
// that the status query never waits on the mixing: position, pattern and row
// in 20 bits each, and whether a song plays.
std::atomic<std::uint64_t> HeardPlace{0};
constexpr std::uint64_t HeardPlaying = 1ull << 63;

// Channel volumes asked for by the show, applied by the mixer before its next
// piece (so a fade never waits on the mixing either).
constexpr int MaxChannels = 256;
std::atomic<float> ChannelVolume[MaxChannels];
std::atomic<bool> VolumesChanged{false};
std::atomic<int> SongChannels{0};

std::uint64_t Field(int value) { return static_cast<std::uint64_t>(value) & 0xFFFFF; }

// The song's place now, packed for HeardPlace; the mixer lock is held.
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

ModuleLoad TakeModule(std::unique_ptr<Module> m, Module** module) {
  try {
    openmpt::module_ext probe(m->bytes);  // is it a module at all?
  } catch (...) {
    return ModuleLoad::NotAModule;
  }
  *module = m.release();
  return ModuleLoad::Ok;
}

}  // namespace

void MixSong(std::int16_t* out, std::size_t frames, int rate, Heard heard) {
  std::lock_guard<std::mutex> g(Mixer);
  ApplyVolumes();
  const bool playing = Playing && Song;
  const std::uint64_t before = playing ? SongPlace() : 0;
  Mix(out, frames, rate);
  if (!playing || heard == Heard::Unchanged) return;
  HeardPlace.store(heard == Heard::AtStart ? before : SongPlace(), std::memory_order_release);
}

void ConfigureMixer(int rate, bool interpolate) {
  std::lock_guard<std::mutex> g(Mixer);
  MixRate = rate;
  Interpolate = interpolate;
}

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
  return TakeModule(std::move(m), module);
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
  auto* interactive = static_cast<openmpt::ext::interactive*>(song->get_interface(openmpt::ext::interactive_id));
  int channels = interactive ? std::min(song->get_num_channels(), MaxChannels) : 0;
  std::lock_guard<std::mutex> g(Mixer);
  song->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, Interpolate ? 2 : 1);
  Song = std::move(song);
  Interactive = interactive;
  for (auto& v : ChannelVolume) v.store(1.0f);
  VolumesChanged.store(false);
  SongChannels.store(channels);
  Playing = true;
  Paused = false;
  HeardPlace.store(SongPlace(), std::memory_order_release);
  return true;
}

void StopModule() {
  std::lock_guard<std::mutex> g(Mixer);
  Playing = false;
  SongChannels.store(0);
  HeardPlace.store(0, std::memory_order_release);
  Interactive = nullptr;
  Song.reset();
}

bool AudibleStatus(SongStatus* status) {
  std::uint64_t heard = HeardPlace.load(std::memory_order_acquire);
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
  HeardPlace.store(SongPlace(), std::memory_order_release);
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
    std::size_t frames = static_cast<std::size_t>(std::llround(seconds * MixRate) - std::llround(start * MixRate));
    while (frames > 0) {
      std::size_t n = Song->read_interleaved_stereo(MixRate, std::min<std::size_t>(frames, 1024), scratch);
      if (n == 0) break;
      frames -= n;
    }
  }
  HeardPlace.store(SongPlace(), std::memory_order_release);
  return true;
}

std::vector<RowStart> SongRowStarts(const Module* module, int rate, std::size_t step, std::size_t maxSteps) {
  std::vector<RowStart> rows;
  if (!module || rate <= 0 || step == 0) return rows;
  std::unique_ptr<openmpt::module> song;
  try {
    song = std::make_unique<openmpt::module>(module->bytes);
  } catch (...) {
    return rows;
  }
  // Only where the song is matters, not how it sounds: one channel, no
  // interpolation, the same steps.
  song->set_repeat_count(0);
  song->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  std::vector<float> scratch(step);
  auto note = [&](std::int64_t at) {
    const RowStart here{static_cast<std::uint32_t>(song->get_current_order()),
                        static_cast<std::uint32_t>(song->get_current_row()), at};
    if (rows.empty() || rows.back().position != here.position || rows.back().row != here.row) rows.push_back(here);
  };
  note(0);
  for (std::size_t at = 1; at <= maxSteps; ++at) {
    std::size_t done = 0;
    while (done < step) {
      const std::size_t n = song->read(rate, step - done, scratch.data());
      if (n == 0) return rows;  // the song's end
      done += n;
    }
    note(static_cast<std::int64_t>(at));
  }
  return rows;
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

}  // namespace host
