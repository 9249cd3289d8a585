/*
 * Carries out the player's queued key actions as transport, volume and settings calls.
 * ServePlayerKeys takes the queue in one go and hands each key to Serve, which starts from the
 * transport's current place and passes scene or tick changes on without range checks, since
 * TransportSeek brings them into the show. Volume and mute changes go to the settings file at
 * once.
 */
#include "driver/player_commands.h"

#include <cstdio>
#include <utility>

#include "driver/transport.h"
#include "host/host.h"
#include "host/sound_host.h"
#include "platform/keyboard.h"
#include "player/listening_volume.h"
#include "player/player_keys.h"
#include "player/settings_file.h"
#include "player/window_view.h"

namespace {

// True only while the standing pause came from losing focus, so that regaining focus does not end
// a pause the user made.
bool PausedByFocus = false;
constexpr int VolumeStep = 10;  // percent

void Serve(const player::PlayerKey& key) {
  using player::PlayerAction;
  // While a sought place waits to be drawn this is that place, so quick presses add up: two steps
  // from tick 40 reach 42.
  const ShowPlace now = TransportPlace();
  switch (key.action) {
    case PlayerAction::PauseResume:
      PausedByFocus = false;
      TransportPause(!TransportPaused());
      break;
    case PlayerAction::Step:
      if (TransportPaused()) TransportSeek({now.scene, now.tick + 1});
      break;
    case PlayerAction::BarBack: TransportSkipBars(-1); break;
    case PlayerAction::BarForward: TransportSkipBars(1); break;
    case PlayerAction::PatternBack: TransportSkipPatterns(-1); break;
    case PlayerAction::PatternForward: TransportSkipPatterns(1); break;
    // From scene 1 this asks for scene 0, which the seek clamps to 1: the first scene starts
    // again.
    case PlayerAction::ScenePrevious: TransportSeek({now.scene - 1, 0}); break;
    case PlayerAction::SceneNext: TransportSeek({now.scene + 1, 0}); break;
    case PlayerAction::Scene: TransportSeek({key.scene, 0}); break;
    case PlayerAction::LoopScene: TransportLoopScene(!TransportLoopingScene()); break;
    case PlayerAction::Reload: TransportReload(); break;
    case PlayerAction::VolumeUp:
    case PlayerAction::VolumeDown:
      SetMuted(false);
      SetListeningVolume(ListeningVolume() + (key.action == PlayerAction::VolumeUp ? VolumeStep : -VolumeStep));
      ErrorLine("vyr: volume %d %%\n", ListeningVolume());
      player::RememberSettings([](player::UserSettings& s) {
        s.volume = ListeningVolume();
        s.muted = false;
      });
      break;
    case PlayerAction::Mute:
      SetMuted(!ListeningMuted());
      ErrorLine("vyr: sound %s\n", ListeningMuted() ? "muted" : "on");
      player::RememberSettings([](player::UserSettings& s) { s.muted = ListeningMuted(); });
      break;
    case PlayerAction::FocusLost:
      // A show already paused leaves PausedByFocus alone, and so stays paused when focus returns.
      if (WindowSettings().pauseOnFocusLoss && !TransportPaused()) {
        TransportPause(true);
        PausedByFocus = true;
      }
      break;
    case PlayerAction::FocusGained:
      if (PausedByFocus) TransportPause(false);
      PausedByFocus = false;
      break;
    // The window serves these itself; Escape is the show's.
    case PlayerAction::Fullscreen:
    case PlayerAction::Screenshot:
    case PlayerAction::Overlay:
    case PlayerAction::Scanlines:
    case PlayerAction::Escape:
    case PlayerAction::None: break;
  }
}

bool EscapeHeld() { return KeyState[ScanEscape].load(std::memory_order_relaxed) != 0; }

}  // namespace

void ServePlayerKeys() {
  bool reloaded = false;
  for (const player::PlayerKey& key : player::TakePlayerKeys()) {
    // Tested before each key, because one served earlier may have taken long; the keys left in
    // this batch are dropped, not queued again.
    if (EscapeHeld()) return;
    // The files are read once for a burst of R: the later presses would read the same.
    if (key.action == player::PlayerAction::Reload && std::exchange(reloaded, true)) continue;
    Serve(key);
  }
}

void WaitForPlayerKeys() {
  if (!EscapeHeld()) player::WaitForPlayerKey();
}

void RememberSoundChoice() {
  const host::SetupChoice& chosen = host::ChoiceAtSetup();
  if (!chosen.made) return;
  player::RememberSettings([&](player::UserSettings& s) {
    s.sound = chosen.device;
    s.rate = chosen.rate;
  });
}
