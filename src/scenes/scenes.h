// The eight scenes, in playback order. Each draws and presents one frame,
// timed by SceneTicks.
#pragma once
#include <cstdint>

using SceneProcedure = void (*)();

void SceneZoomLogo();
void SceneCredits();
void SceneZoomPicture();
void SceneMushrooms();
void SceneLandscape();
void SceneTitle();
void SceneGreetings();
void SceneClosing();

// What a scene carries from one frame to the next (a track's last place, the
// random numbers drawn), brought to where its frames of ticks 0 to ticks - 1
// leave it when every tick is drawn, as the offline show draws them, but
// without drawing: how a seek reaches any frame exactly. Run in playback
// order from the show's start (the first resets what the show starts with);
// the scenes that carry nothing have none.
void ReplayZoomLogo(std::int32_t ticks);
void ReplayCredits(std::int32_t ticks);
void ReplayZoomPicture(std::int32_t ticks);
void ReplayMushrooms(std::int32_t ticks);
void ReplayLandscape(std::int32_t ticks);
void ReplayTitle(std::int32_t ticks);
