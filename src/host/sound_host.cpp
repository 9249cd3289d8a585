/*
 * Holds the sound code that is not tied to one output device: the setup choice, the output level,
 * the timer and the offline mix. A choice stored by ChooseSoundBeforehand lets ChooseSoundSettings
 * skip the question in the window host. The level and the timer's callback are atomics, because
 * the audio and timer threads read them while others set them. On the offline host StartTimer
 * starts no thread and just keeps the callback, which TimerCallback hands out.
 */
#include "host/sound_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/console.h"
#include "host/host.h"
#include "host/text_escape.h"

namespace host {

namespace {

std::atomic<int> Level{FullLevel};

std::thread Timer;
std::atomic<bool> TimerRunning{false};
std::atomic<void (*)()> TimerTick{nullptr};

void RunTimer(std::uint32_t milliHertz) {
  // The rate is in thousandths of a hertz: 60 Hz is 60000, which gives 16,666,666 ns a tick.
  const auto period = std::chrono::nanoseconds(1'000'000'000'000ull / milliHertz);
  auto next = std::chrono::steady_clock::now();
  while (TimerRunning.load()) {
    // Counted from the last planned time, not from now, so a slow tick does not push the later
    // ones back; overdue ticks follow at once until the timer has caught up.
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

SetupChoice Chosen;
}  // namespace

SetupResult ChooseSoundSettings(int* device, int* rate) {
  // Cleared first, so that made stays false on every path where the user was not asked.
  Chosen = SetupChoice{};
  switch (SoundCard().setup) {
    case SoundCardConfig::Setup::Skipped: return SetupResult::Skipped;
    case SoundCardConfig::Setup::Fails: return SetupResult::Failed;
    case SoundCardConfig::Setup::Asks: break;
  }
  const std::vector<std::string> devices = SoundDeviceNames();
  if (ChosenBeforehand && CurrentHost() == HostKind::Window) {
    if (ChosenRate) *rate = ChosenRate;
    // "No sound" as the setup lists it, or "none" as a command line has it.
    if (ChosenDevice == "none" || ChosenDevice == "No sound") {
      *device = NoSoundDevice;
    } else if (!ChosenDevice.empty()) {
      // A name that is not found leaves *device as the caller set it, as does an empty one.
      auto named = std::find(devices.begin(), devices.end(), ChosenDevice);
      if (named != devices.end())
        *device = int(named - devices.begin());
      else
        std::fprintf(stderr, "vyr: there is no sound device \"%s\"; the default output plays\n",
                     EscapeControls(ChosenDevice).c_str());
    }
    return SetupResult::Accepted;
  }
  const bool asking = SetupAsksTheUser();
  if (!RunSoundSetup(devices, device, rate)) return SetupResult::Skipped;
  if (asking) {
    Chosen.made = true;
    Chosen.device = *device >= 0 && *device < int(devices.size()) ? devices[std::size_t(*device)] : "none";
    Chosen.rate = *rate;
  }
  return SetupResult::Accepted;
}

std::uint16_t DeviceBufferFrames(int rate) {
  // The power of two nearest to 20 ms of sound.
  std::uint32_t want = static_cast<std::uint32_t>(std::max(rate, 50)) / 50;
  std::uint32_t frames = 1;
  while (frames * 2 <= want) frames *= 2;
  // At 44100 Hz want is 882 and the loop stops at 512; 882 - 512 = 370 is more than 1024 - 882 =
  // 142, so 1024 is taken. At 8000 Hz want is 160 and 128 stays. A tie keeps the smaller size.
  if (want - frames > frames * 2 - want) frames *= 2;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(frames, 32768));
}

bool StartTimer(std::uint32_t milliHertz, void (*callback)()) {
  if (milliHertz == 0) return false;
  TimerTick.store(callback);
  if (CurrentHost() == HostKind::Offline) return true;  // ticks come per frame
  // A timer already running keeps its thread and its period; only the callback changes.
  if (!TimerRunning.exchange(true)) Timer = std::thread(RunTimer, milliHertz);
  return true;
}

void StopTimer() {
  // Joined before the callback is cleared, so no tick from the thread runs after this returns. The
  // callback must not call this itself, as a thread cannot join itself.
  if (TimerRunning.exchange(false) && Timer.joinable()) Timer.join();
  TimerTick.store(nullptr);
}

void (*TimerCallback())() { return TimerTick.load(); }

const SetupChoice& ChoiceAtSetup() { return Chosen; }

void SetOutputLevel(int percent) { Level.store(std::clamp(percent, 0, FullLevel)); }
int OutputLevel() { return Level.load(); }

void ScaleToLevel(std::int16_t* samples, std::size_t count, int percent) {
  const int level = std::clamp(percent, 0, FullLevel);
  if (level == FullLevel) return;
  // The product is an int, so even -32768 * 100 fits; at 50 percent, -3 becomes -1.
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(samples[i] * level / FullLevel);
}

void MixOffline(std::uint32_t frames, std::vector<std::int16_t>* out) {
  out->assign(std::size_t(frames) * 2, 0);
  MixSong(out->data(), frames, 44100, Heard::AtEnd);
}

}  // namespace host

namespace {
SoundCardConfig SoundCardAnswers;
}  // namespace

void ConfigureSoundCard(const SoundCardConfig& config) { SoundCardAnswers = config; }
const SoundCardConfig& SoundCard() { return SoundCardAnswers; }

// Must come before ChooseSoundSettings to have an effect; a rate of 0 leaves the caller's rate
// alone.
void ChooseSoundBeforehand(const std::string& device, int rate) {
  host::ChosenBeforehand = true;
  host::ChosenDevice = device;
  host::ChosenRate = rate;
}
