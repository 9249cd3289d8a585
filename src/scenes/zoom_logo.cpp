// The opening scene: the logo zoomed and washed on its track.
#include "assets/assets.h"
#include "scenes/scene_tracks.h"
#include "scenes/scenes.h"
#include "scenes/zoom_pulse.h"

void SceneZoomLogo() { DrawZoomPulse(LogoPicture, LogoTrack); }

void ReplayZoomLogo(std::int32_t ticks) {
  TrackX = TrackY = TrackZ = 0;  // as the show starts
  ReplayZoomPulse(LogoTrack, ticks);
}
