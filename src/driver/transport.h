// The player's hold on the show: pause, seek to a scene and tick, the scene
// loop, the data read again. The main loop calls these between its passes
// (player_commands.h decides which); a seek only sets the place, and the
// next pass draws it. Every call on the main loop's thread.
#pragma once
#include <cstdint>

#include "driver/frame_pass.h"

// Where the show stands: the place set by a seek not drawn yet, or the one
// of the frame last drawn.
ShowPlace TransportPlace();

bool TransportPaused();
// Stops (or starts) the show's clock and its music together.
void TransportPause(bool paused);

// Sets the show at the scene and tick, so that the next pass draws the frame
// exactly as the offline show draws it (vyrtool frame), with the song at that
// tick's time; the clock stands until then. A tick past the scene's end goes
// on into the next scene, a negative one back into the scene before; the
// show's first frame and the closing's last are the ends.
void TransportSeek(ShowPlace place);
// A seek some bars (16 rows) or order-list positions of the song away.
void TransportSkipBars(int bars);
void TransportSkipPatterns(int patterns);

// vyr.dat and system.xm read again from disk, and the show set at the same
// scene and tick with them; when either file is missing or damaged the show
// goes on as it was. One line on standard error says which.
void TransportReload();

// The scene drawing now played again from its start at its end (on), or the
// show going on (off).
void TransportLoopScene(bool on);
bool TransportLoopingScene();

// For the main loop: the scene loop's turn before each pass.
void KeepSceneLoop();

// How the show's timeline falls, as the offline show plays it: the frame at
// which scene K's cue fires (scene 1: 0) and the ticks each scene runs.
std::int32_t SceneStartFrame(int scene);
std::int32_t SceneLength(int scene);
// The place normalised into the show (see TransportSeek).
ShowPlace ShowPlaceWithin(ShowPlace place);
