#include "driver/sequencer.h"

#include "assets/frame_clock.h"
#include "driver/music_errors.h"
#include "driver/start_music.h"
#include "driver/transport.h"
#include "host/frame_name.h"
#include "platform/keyboard.h"

const std::int32_t CueTable[9] = {5, 13, 17, 29, 49, 60, 32, 68, 32};
std::uint8_t CueFired[7];
SceneProcedure SceneProc = SceneZoomLogo;
PlayStatus SongStatus;

namespace {

const SceneProcedure CueScenes[7] = {SceneCredits, SceneZoomPicture, SceneMushrooms, SceneLandscape,
                                     SceneTitle,   SceneGreetings,   SceneClosing};

// Where cue k's position sits in CueTable; cues 6 and 7 carry a row after it.
constexpr int CueIndex[7] = {0, 1, 2, 3, 4, 5, 7};

}  // namespace

void ResetSequencer() {
  for (std::uint8_t& fired : CueFired) fired = 0;
  SceneProc = SceneZoomLogo;
}

void TestCues(const PlayStatus& status) {
  for (int cue = 0; cue < 7; ++cue) {
    if (CueFired[cue]) continue;
    if (status.Position != static_cast<std::uint32_t>(CueTable[CueIndex[cue]])) continue;
    if (cue >= 5 && status.Row < static_cast<std::uint32_t>(CueTable[CueIndex[cue] + 1])) continue;
    SceneProc = CueScenes[cue];
    SceneTicks.store(0);
    CueFired[cue] = 1;
  }
}

void SwitchToScene(int scene) {
  ResetSequencer();
  for (int cue = 0; cue < 7 && cue < scene - 1; ++cue) {
    SceneProc = CueScenes[cue];
    CueFired[cue] = 1;
  }
  SceneTicks.store(0);
}

std::string SceneBeyondSong(int scene) {
  const int cue = scene - 2;
  if (cue < 0 || cue >= 7) return "";
  const std::int32_t row = cue >= 5 ? CueTable[CueIndex[cue] + 1] : 0;
  double seconds = 0;
  if (MusicPositionTime(SongModule, CueTable[CueIndex[cue]], row, &seconds)) return "";
  std::string where = "position " + std::to_string(CueTable[CueIndex[cue]]);
  if (cue >= 5) where += " row " + std::to_string(row);
  return where;
}

void StartAtScene(int scene) {
  SwitchToScene(scene);
  const int cue = scene - 2;
  if (cue < 0 || cue >= 7) return;
  const std::int32_t row = cue >= 5 ? CueTable[CueIndex[cue] + 1] : 0;
  if (!MusicSetPosition(PlayHandle, CueTable[CueIndex[cue]], row)) ReportMusicError();
}

int SceneNumber(SceneProcedure scene) {
  if (scene == SceneZoomLogo) return 1;
  for (int cue = 0; cue < 7; ++cue)
    if (CueScenes[cue] == scene) return cue + 2;
  return 0;
}

void QueryStatusAndCues() {
  MusicGetStatus(PlayHandle, &SongStatus);
  TestCues(SongStatus);
}

bool MainLoopShouldEnd() {
  if (KeyState[ScanEscape].load(std::memory_order_relaxed)) return true;
  return CueFired[6] && SceneTicks.load() > ClosingTicks;
}

bool MainLoopPass() {
  QueryStatusAndCues();
  const std::int32_t tick = SceneTicks.load();
  NameNextFrame({SceneNumber(SceneProc), tick});
  BeginFrameTicks();
  SceneProc();
  EndFrameTicks();
  NoteFrameDrawn(SceneNumber(SceneProc), tick);
  return MainLoopShouldEnd();
}
