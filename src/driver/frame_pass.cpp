#include "driver/frame_pass.h"

#include <atomic>

#include "assets/frame_clock.h"
#include "display/display.h"
#include "driver/player_overlay.h"
#include "driver/sequencer.h"
#include "host/frame_name.h"

namespace {

std::atomic<std::uint64_t> LastDrawn{std::uint64_t{1} << 32};  // scene 1, tick 0
bool Paused = false;
bool Held = false;

void ApplyClock() { ClockStopped.store(Paused || Held); }

void NoteFrameDrawn(ShowPlace place) {
  LastDrawn.store(std::uint64_t(std::uint32_t(place.scene)) << 32 | std::uint32_t(place.tick),
                  std::memory_order_release);
  UpdatePlayerOverlay(place.scene, place.tick);
}

}  // namespace

FramePass RunFramePass(SceneFilter draws) {
  QueryStatusAndCues();
  const int scene = SceneNumber(SceneProc);
  // From here to the frame's end the clock's ticks wait: the frame is drawn
  // at the very tick it is named by.
  BeginFrameTicks();
  const std::int32_t tick = SceneTicks.load();
  NameNextFrame({scene, tick});
  // A frame drawn with the clock stopped (a paused show's, a seek's, a
  // step's) is no part of the frame rate the exit report gives: that is over
  // the frames drawn while the show played.
  const bool stopped = Paused || Held;
  const std::int32_t presented = FramesPresented;
  if (!draws || draws(scene)) SceneProc();
  EndFrameTicks();
  if (stopped) FramesPresented = presented;
  NoteFrameDrawn({scene, tick});
  if (Held) {
    Held = false;
    ApplyClock();
  }
  return FramePass{MainLoopShouldEnd(), scene, tick, SongStatus.Position, SongStatus.Row};
}

ShowPlace LastDrawnPlace() {
  const std::uint64_t packed = LastDrawn.load(std::memory_order_acquire);
  return {static_cast<int>(packed >> 32), static_cast<std::int32_t>(packed & 0xFFFFFFFFu)};
}

void PauseClock(bool paused) {
  Paused = paused;
  ApplyClock();
}

bool ClockPaused() { return Paused; }

void HoldClockUntilDrawn() {
  Held = true;
  ApplyClock();
}

bool PlaceWaiting() { return Held; }
