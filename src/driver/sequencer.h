// The music-driven scene sequencer: one pass per frame, the song's position
// decides which scene draws.
#pragma once
#include <cstdint>

#include "assets/frame_clock.h"
#include "music/music.h"
#include "scenes/scenes.h"

// Seven cues: positions, and for the sixth and seventh a minimum row.
extern const std::int32_t CueTable[9];
constexpr int Cues = 7;
// Where the song reaches cue k (0 to 6: the cue of scene k + 2), read from
// CueTable: the order-list position, and the row it must have reached there.
struct CuePlace {
  std::int32_t position, row;
};
CuePlace CueAt(int cue);
// Whether the song's status has reached the cue's place.
bool CueReached(CuePlace cue, const PlayStatus& status);
extern std::uint8_t CueFired[7];
extern SceneProcedure SceneProc;
extern PlayStatus SongStatus;

constexpr std::int32_t ClosingTicks = 600;

// Back to the first scene with no cue fired.
void ResetSequencer();
// Fires the cue the song's status matches, if any.
void TestCues(const PlayStatus& status);
// For the tools: scene 1 to 8 drawing from now on at SceneTicks 0, with the
// cues of the scenes before it counted as fired.
void SwitchToScene(int scene);
// Scene 2 to 8 drawing from now on, as SwitchToScene, with the song moved to
// the place where that scene's cue fires.
void StartAtScene(int scene);
// 1 to 8: where scene is in playback order; 0 for any other procedure.
int SceneNumber(SceneProcedure scene);
// The parts of a pass of the main loop (frame_pass.h): the status read and
// the cues tested; and whether the loop should end (Escape held, or the last
// scene has run long enough).
void QueryStatusAndCues();
bool MainLoopShouldEnd();
