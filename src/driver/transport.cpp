#include "driver/transport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/frame_clock.h"
#include "driver/frame_pass.h"
#include "driver/reload_data.h"
#include "driver/sequencer.h"
#include "driver/start_music.h"
#include "host/host.h"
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

int LoopedScene = 0;     // 0: no scene loop
ShowPlace Sought{1, 0};  // the place set, while PlaceWaiting()

// The show's timeline of the song, for the module it was found in: the rows
// as the offline show meets them, a frame at a time, and the frames at which
// the cues fire.
MusicModule TimelineModule = nullptr;
std::vector<MusicRowStart> Rows;
std::int32_t StartFrames[Scenes] = {};

void FindTimeline() {
  if (TimelineModule == SongModule && SongModule) return;
  TimelineModule = SongModule;
  if (!MusicRowStarts(SongModule, &Rows)) Rows.clear();
  StartFrames[0] = 0;
  for (int cue = 0; cue < Cues; ++cue) {
    const CuePlace place = CueAt(cue);
    auto reached = [&](const MusicRowStart& r) { return CueReached(place, PlayStatus{r.Position, 0, r.Row, 0, 0}); };
    auto first = std::find_if(Rows.begin(), Rows.end(), reached);
    StartFrames[cue + 1] = first != Rows.end() ? first->Frame : Never;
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

std::int32_t FrameOf(ShowPlace place) { return SceneStartFrame(place.scene) + place.tick; }

double SongSeconds(ShowPlace place) { return static_cast<double>(FrameOf(place)) / 60.0; }

// The place whose frame is the show's frame-th.
ShowPlace PlaceAtFrame(std::int32_t frame) {
  frame = std::max(frame, 0);
  int scene = 1;
  while (scene < Scenes && SceneStartFrame(scene + 1) <= frame) ++scene;
  return ShowPlaceWithin({scene, frame - SceneStartFrame(scene)});
}

// Which of Rows the show's pass sees at the frame; Rows is not empty.
std::size_t RowAt(std::int32_t frame) {
  auto after = std::upper_bound(Rows.begin(), Rows.end(), frame,
                                [](std::int32_t f, const MusicRowStart& r) { return f < r.Frame; });
  return after == Rows.begin() ? 0 : std::size_t(after - Rows.begin()) - 1;
}

// The row the given count of order-list positions away from Rows[from]: the
// same row there, or that position's last where it is shorter; the song's
// first or last row beyond its ends.
std::size_t RowPositionsAway(std::size_t from, int positions) {
  const std::int64_t target = std::int64_t(Rows[from].Position) + positions;
  auto at = std::find_if(Rows.begin(), Rows.end(), [&](const MusicRowStart& r) { return r.Position >= target; });
  if (at == Rows.end()) return Rows.size() - 1;
  if (at->Position != target) return std::size_t(at - Rows.begin());
  while (at + 1 != Rows.end() && (at + 1)->Position == target && (at + 1)->Row <= Rows[from].Row) ++at;
  return std::size_t(at - Rows.begin());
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

ShowPlace TransportPlace() { return PlaceWaiting() ? Sought : LastDrawnPlace(); }

bool TransportPaused() { return ClockPaused(); }

void TransportPause(bool paused) {
  PauseClock(paused);
  MusicPause(PlayHandle, paused);
}

void TransportSeek(ShowPlace place) {
  place = ShowPlaceWithin(place);
  if (LoopedScene) LoopedScene = place.scene;
  HoldClockUntilDrawn();
  SwitchToScene(place.scene);
  ReplayUpTo(place);
  MusicSetTime(PlayHandle, SongSeconds(place));
  SetMusicFades(place);
  SceneTicks.store(place.tick);
  Sought = place;
}

// A bar is 16 rows of the song as the show plays it, a pattern one position
// of its order list; the seek lands on the first frame of the row.
void TransportSkipBars(int bars) {
  FindTimeline();
  if (Rows.empty()) return;
  const std::int64_t to = std::int64_t(RowAt(FrameOf(TransportPlace()))) + std::int64_t(bars) * RowsPerBar;
  TransportSeek(PlaceAtFrame(Rows[std::size_t(std::clamp<std::int64_t>(to, 0, std::int64_t(Rows.size()) - 1))].Frame));
}

void TransportSkipPatterns(int patterns) {
  FindTimeline();
  if (Rows.empty()) return;
  TransportSeek(PlaceAtFrame(Rows[RowPositionsAway(RowAt(FrameOf(TransportPlace())), patterns)].Frame));
}

void TransportReload() {
  const ShowPlace place = TransportPlace();
  std::string why;
  if (!ReloadShowData(why)) {
    ErrorLine("vyr: the data were not read again: %s\n", why.c_str());
    return;
  }
  TimelineModule = nullptr;  // the new song's cues may fall elsewhere
  if (ClockPaused()) MusicPause(PlayHandle, true);
  TransportSeek(place);
  ErrorLine("vyr: read vyr.dat and system.xm again (scene %d, tick %d)\n", place.scene, int(place.tick));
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
