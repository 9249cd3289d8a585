// The eight scenes, in playback order. Each draws and presents one frame,
// timed by SceneTicks.
#pragma once

using SceneProcedure = void (*)();

void SceneZoomLogo();
void SceneCredits();
void SceneZoomPicture();
void SceneMushrooms();
void SceneLandscape();
void SceneTitle();
void SceneGreetings();
void SceneClosing();
