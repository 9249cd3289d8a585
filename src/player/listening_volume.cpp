/*
 * Keeps volume and mute apart, so that unmuting brings back the volume last set, and sends the
 * device 0 or that volume after each change.
 */
#include "player/listening_volume.h"

#include <algorithm>
#include <atomic>

#include "host/sound_host.h"

namespace {

std::atomic<int> Volume{FullVolume};
std::atomic<bool> Muted{false};

void SetLevel() { host::SetOutputLevel(Muted.load() ? 0 : Volume.load()); }

}  // namespace

void SetListeningVolume(int percent) {
  Volume.store(std::clamp(percent, 0, FullVolume));
  SetLevel();
}
int ListeningVolume() { return Volume.load(); }
void SetMuted(bool muted) {
  Muted.store(muted);
  SetLevel();
}
bool ListeningMuted() { return Muted.load(); }
