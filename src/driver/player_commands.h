// The player's keys as the show's main loop pulls them between its passes:
// the host queues each key (player/player_keys.h); what it means (pause,
// step, seek, scene loop, reload, volume) is decided and done here, on the
// main loop's thread.
#pragma once

// Takes the keys queued since the last pass and serves them in order. With
// Escape held the rest are left undone, and R pressed more than once among
// them reads the data again once.
void ServePlayerKeys();
// For a paused show with no place waiting to be drawn: until a key comes, or
// Escape (the window keeps showing the last frame meanwhile).
void WaitForPlayerKeys();
// After the sound setup step: what the user chose there, if it asked, is
// remembered in the settings file (the setup itself never writes it).
void RememberSoundChoice();
