// The music-driven scene sequencer: one pass per frame, the song's position
// decides which scene draws.
#pragma once
#include <cstdint>
#include <string>

#include "assets/frame_clock.h"
#include "music/music.h"
#include "scenes/scenes.h"

// Seven cues: positions, and for the sixth and seventh a minimum row.
extern const std::int32_t CueTable[9];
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
// Where the cue of scene 2 to 8 waits ("position 68 row 32") when the loaded
// song has no such place, so that the show cannot start at the scene; "" when
// it has.
std::string SceneBeyondSong(int scene);
// 1 to 8: where scene is in playback order; 0 for any other procedure.
int SceneNumber(SceneProcedure scene);
// One pass of the main loop: status, cues, one frame. Returns true when the
// loop should end (Escape held, or the last scene has run long enough).
bool MainLoopPass();
// Its parts, for the tools: the status read and the cues tested, and the end test.
void QueryStatusAndCues();
bool MainLoopShouldEnd();
