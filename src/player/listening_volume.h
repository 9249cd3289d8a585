// Inside the player: the listener's own volume and mute, on top of the show's
// mix. The player sets the sound device's output level from them
// (host/sound_host.h); the song, the show and a capture never hear of them.
#pragma once

constexpr int FullVolume = 100;

// 0 to 100 percent (clamped), and mute; each sets the device's level.
void SetListeningVolume(int percent);
int ListeningVolume();
void SetMuted(bool muted);
bool ListeningMuted();
