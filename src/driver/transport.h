// The player's hold on the show, for the host that takes the player's keys:
// pause, and seek to a scene and tick. Places are numbers to the host; what a
// scene is, and where the song has it, is known here. Every call but
// TransportPlace on the main loop's thread, between passes.
#pragma once
#include <cstdint>

#include "driver/frame_pass.h"
#include "host/player_transport.h"

// The scene and tick of the frame last drawn; safe from any thread.
ShowPlace TransportPlace();

bool TransportPaused();
// Stops (or starts) the show's clock and its music together.
void TransportPause(bool paused);

// Draws and shows the frame of the scene at the tick exactly as the offline
// show draws it (vyrtool frame), with the song at that tick's time. A tick
// past the scene's end goes on into the next scene, a negative one back into
// the scene before; the show's first frame and the closing's last are the
// ends. The clock stays as it was (paused or running).
void TransportSeek(ShowPlace place);
// A seek some bars (16 rows) or order-list positions of the song away.
void TransportSkipBars(int bars);
void TransportSkipPatterns(int patterns);

// vyr.dat and system.xm read again from disk, and the frame of the same scene
// and tick drawn with them; when either file is missing or damaged the show
// goes on as it was. One line on standard error says which.
void TransportReload();

// The scene drawing now played again from its start at its end (on), or the
// show going on (off).
void TransportLoopScene(bool on);
bool TransportLoopingScene();

// For the main loop: the scene loop's turn before each pass; and a count of
// seeks, so that a pass's end test made before one is not acted on.
void KeepSceneLoop();
std::uint32_t TransportSeeks();

// How the show's timeline falls, as the offline show plays it: the frame at
// which scene K's cue fires (scene 1: 0) and the ticks each scene runs.
std::int32_t SceneStartFrame(int scene);
std::int32_t SceneLength(int scene);
// The place normalised into the show (see TransportSeek).
ShowPlace ShowPlaceWithin(ShowPlace place);

// Hands the calls above to the host, which serves the player's keys with them.
void RegisterTransportWithHost();
