/*
 * Picks the scene to draw from the song's position. Each pass reads the status and tests the cues;
 * a cue that fires sets SceneProc, restarts SceneTicks and marks itself in CueFired so that it
 * fires once. Jumps to a scene set the same state directly, which keeps later cue tests consistent
 * with them.
 */
#include "driver/sequencer.h"

#include "assets/frame_clock.h"
#include "driver/music_errors.h"
#include "platform/keyboard.h"

const std::int32_t CueTable[9] = {5, 13, 17, 29, 49, 60, 32, 68, 32};
std::uint8_t CueFired[Cues];
SceneProcedure SceneProc = SceneZoomLogo;
PlayStatus SongStatus;

namespace {

const SceneProcedure CueScenes[Cues] = {SceneCredits, SceneZoomPicture, SceneMushrooms, SceneLandscape,
                                        SceneTitle,   SceneGreetings,   SceneClosing};

// Where cue k's position sits in CueTable; the last two carry a row after it.
constexpr int CueIndex[Cues] = {0, 1, 2, 3, 4, 5, 7};
constexpr int FirstCueWithRow = 5;

}  // namespace

// Cue 5 reads position 60 and row 32, cue 6 position 68 and row 32; earlier cues have row 0.
CuePlace CueAt(int cue) {
  const int at = CueIndex[cue];
  return {CueTable[at], cue >= FirstCueWithRow ? CueTable[at + 1] : 0};
}

bool CueReached(CuePlace cue, const PlayStatus& status) {
  // The position must match exactly, so a cue whose position is jumped over does not fire later.
  return status.Position == static_cast<std::uint32_t>(cue.position) &&
         status.Row >= static_cast<std::uint32_t>(cue.row);
}

void ResetSequencer() {
  for (std::uint8_t& fired : CueFired) fired = 0;
  SceneProc = SceneZoomLogo;
}

void TestCues(const PlayStatus& status) {
  for (int cue = 0; cue < Cues; ++cue) {
    if (CueFired[cue] || !CueReached(CueAt(cue), status)) continue;
    SceneProc = CueScenes[cue];
    SceneTicks.store(0);
    CueFired[cue] = 1;
  }
}

void SwitchToScene(int scene) {
  ResetSequencer();
  // Scene 4 marks cues 0 to 2 and ends on CueScenes[2]; scene 1 marks none.
  for (int cue = 0; cue < Cues && cue < scene - 1; ++cue) {
    SceneProc = CueScenes[cue];
    CueFired[cue] = 1;
  }
  SceneTicks.store(0);
}

void StartAtScene(int scene) {
  SwitchToScene(scene);
  const int cue = scene - 2;
  if (cue < 0 || cue >= Cues) return;
  const CuePlace place = CueAt(cue);
  if (!MusicSetPosition(PlayHandle, place.position, place.row)) ReportMusicError();
}

int SceneNumber(SceneProcedure scene) {
  if (scene == SceneZoomLogo) return 1;
  for (int cue = 0; cue < Cues; ++cue)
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
