// The page's sound output: the page's AudioWorklet plays the samples each pass
// mixes (OfflineAudio), so the host opens no device of its own and lists none;
// the song is mixed per pass, as on the offline host.
#include "host/host.h"
#include "host/sound_host.h"

namespace host {

std::vector<std::string> SoundDeviceNames() { return {}; }
int DefaultSoundDevice() { return NoSoundDevice; }

bool OpenSoundDevice(const SoundSettings& settings) {
  ConfigureMixer(settings.rate, settings.interpolate);
  return !SoundCard().deviceUnavailable && settings.device == NoSoundDevice;
}

void CloseSoundDevice() {}
void StartMixing() {}
void StopMixing() {}

}  // namespace host
