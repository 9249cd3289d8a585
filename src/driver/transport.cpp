#include "driver/transport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "assets/frame_clock.h"
#include "driver/player_overlay.h"
#include "driver/reload_data.h"
#include "driver/sequencer.h"
#include "driver/start_music.h"
#include "host/frame_name.h"
#include "music/music.h"
#include "platform/random.h"
#include "scenes/scenes.h"

namespace {

constexpr int Scenes = 8;
constexpr int RowsPerBar = 16;
// The seed the offline show starts its random numbers from.
constexpr std::uint32_t OfflineRandomSeed = 0;
// A scene whose cue the song never reaches starts here: never.
constexpr std::int32_t Never = 1 << 30;
// The closing's music fade, as far as it goes.
constexpr int ClosingFadeEnd = 255;
constexpr int FullLevel = 63;

std::atomic<std::uint64_t> LastDrawn{std::uint64_t{1} << 32};  // scene 1, tick 0
bool Paused = false;
int LoopedScene = 0;  // 0: no scene loop
std::uint32_t Seeks = 0;

// The frames at which the cues fire offline, for the module they were found in.
MusicModule TimelineModule = nullptr;
std::int32_t StartFrames[Scenes] = {};

// Where the cue of scene k + 2 waits in CueTable.
constexpr int CueIndex[7] = {0, 1, 2, 3, 4, 5, 7};

void FindTimeline() {
  if (TimelineModule == SongModule && SongModule) return;
  TimelineModule = SongModule;
  StartFrames[0] = 0;
  for (int cue = 0; cue < 7; ++cue) {
    const std::int32_t row = cue >= 5 ? CueTable[CueIndex[cue] + 1] : 0;
    double seconds = 0;
    // Offline the song has moved 1/60 s per frame when a pass asks where it
    // is; a cue at song time t fires in the first pass past it.
    StartFrames[cue + 1] = MusicPositionTime(SongModule, CueTable[CueIndex[cue]], row, &seconds)
                               ? static_cast<std::int32_t>(std::floor(seconds * 60 + 1e-6)) + 1
                               : Never;
  }
  for (int scene = 1; scene < Scenes; ++scene)
    StartFrames[scene] = std::max(StartFrames[scene], StartFrames[scene - 1]);
}

using Replay = void (*)(std::int32_t);
constexpr Replay Replays[Scenes] = {ReplayZoomLogo,  ReplayCredits, ReplayZoomPicture, ReplayMushrooms,
                                    ReplayLandscape, ReplayTitle,   nullptr,           nullptr};

// Every scene's carried state as the offline show leaves it just before the
// place's frame.
void ReplayUpTo(ShowPlace place) {
  RandomSeed(OfflineRandomSeed);
  for (int scene = 1; scene <= place.scene; ++scene) {
    const std::int32_t ticks = scene < place.scene ? SceneLength(scene) : place.tick;
    if (Replays[scene - 1]) Replays[scene - 1](ticks);
  }
}

// The closing fades the music with its white; anywhere else it plays full.
void SetMusicFades(ShowPlace place) {
  const int level = place.scene == Scenes && place.tick >= ClosingFadeEnd ? 0 : FullLevel;
  for (int channel = 0; MusicFadeChannel(PlayHandle, channel, level); ++channel) {
  }
}

double SongSeconds(ShowPlace place) { return static_cast<double>(SceneStartFrame(place.scene) + place.tick) / 60.0; }

// The place whose frame the offline show draws with the song at the time.
ShowPlace PlaceAtSong(double seconds) {
  const std::int32_t frame = static_cast<std::int32_t>(std::floor(std::max(seconds, 0.0) * 60 + 1e-6));
  int scene = 1;
  while (scene < Scenes && SceneStartFrame(scene + 1) <= frame) ++scene;
  return ShowPlaceWithin({scene, frame - SceneStartFrame(scene)});
}

}  // namespace

std::int32_t SceneStartFrame(int scene) {
  FindTimeline();
  return StartFrames[std::clamp(scene, 1, Scenes) - 1];
}

std::int32_t SceneLength(int scene) {
  if (scene >= Scenes) return ClosingTicks + 1;
  return std::max(1, SceneStartFrame(scene + 1) - SceneStartFrame(scene));
}

ShowPlace ShowPlaceWithin(ShowPlace place) {
  place.scene = std::clamp(place.scene, 1, Scenes);
  while (place.tick < 0 && place.scene > 1) place.tick += SceneLength(--place.scene);
  while (place.tick >= SceneLength(place.scene) && place.scene < Scenes) place.tick -= SceneLength(place.scene++);
  place.tick = std::clamp(place.tick, 0, SceneLength(place.scene) - 1);
  // A scene the song never reaches is not shown: its last reachable one is.
  while (place.scene > 1 && SceneStartFrame(place.scene) >= Never) place = {place.scene - 1, 0};
  return place;
}

ShowPlace TransportPlace() {
  const std::uint64_t packed = LastDrawn.load(std::memory_order_acquire);
  return {static_cast<int>(packed >> 32), static_cast<std::int32_t>(packed & 0xFFFFFFFFu)};
}

void NoteFrameDrawn(int scene, std::int32_t tick) {
  LastDrawn.store(std::uint64_t(std::uint32_t(scene)) << 32 | std::uint32_t(tick), std::memory_order_release);
  UpdatePlayerOverlay(scene, tick);
}

bool TransportPaused() { return Paused; }

void TransportPause(bool paused) {
  Paused = paused;
  ClockStopped.store(paused);
  MusicPause(PlayHandle, paused);
}

void TransportSeek(ShowPlace place) {
  place = ShowPlaceWithin(place);
  ++Seeks;
  if (LoopedScene) LoopedScene = place.scene;
  // The frame is drawn at its own tick, whatever the timer does meanwhile.
  ClockStopped.store(true);
  SwitchToScene(place.scene);
  ReplayUpTo(place);
  MusicSetTime(PlayHandle, SongSeconds(place));
  SetMusicFades(place);
  SceneTicks.store(place.tick);
  NameNextFrame({place.scene, place.tick});
  SceneProc();
  NoteFrameDrawn(place.scene, place.tick);
  ClockStopped.store(Paused);
}

void TransportSkipBars(int bars) {
  const ShowPlace now = TransportPlace();
  double seconds = 0;
  if (!MusicRowsAwayTime(SongModule, SongSeconds(now), 0, bars * RowsPerBar, &seconds)) return;
  TransportSeek(PlaceAtSong(seconds));
}

void TransportSkipPatterns(int patterns) {
  const ShowPlace now = TransportPlace();
  double seconds = 0;
  if (!MusicRowsAwayTime(SongModule, SongSeconds(now), patterns, 0, &seconds)) return;
  TransportSeek(PlaceAtSong(seconds));
}

void TransportReload() {
  const ShowPlace place = TransportPlace();
  std::string why;
  if (!ReloadShowData(why)) {
    std::fprintf(stderr, "vyr: the data were not read again: %s\n", why.c_str());
    return;
  }
  TimelineModule = nullptr;  // the new song's cues may fall elsewhere
  if (Paused) MusicPause(PlayHandle, true);
  TransportSeek(place);
  std::fprintf(stderr, "vyr: read vyr.dat and system.xm again (scene %d, tick %d)\n", place.scene, int(place.tick));
}

void TransportLoopScene(bool on) { LoopedScene = on ? TransportPlace().scene : 0; }

bool TransportLoopingScene() { return LoopedScene != 0; }

void KeepSceneLoop() {
  if (!LoopedScene) return;
  // Before the next cue can fire (the song heard may run a frame ahead of
  // the clock), or at once if it has.
  if (SceneNumber(SceneProc) != LoopedScene || SceneTicks.load() >= SceneLength(LoopedScene) - 2)
    TransportSeek({LoopedScene, 0});
}

std::uint32_t TransportSeeks() { return Seeks; }

void RegisterTransportWithHost() {
  host::RegisterPlayerTransport({TransportPlace, TransportPaused, TransportPause, TransportSeek, TransportSkipBars,
                                 TransportSkipPatterns, TransportLoopScene, TransportLoopingScene, TransportReload});
}
