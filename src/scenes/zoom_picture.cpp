// The picture zoomed and washed on its track, between the credits and the mushrooms.
#include "assets/assets.h"
#include "scenes/scenes.h"
#include "scenes/zoom_pulse.h"

void SceneZoomPicture() { DrawZoomPulse(OmPicture, OmTrack); }

void ReplayZoomPicture(std::int32_t ticks) { ReplayZoomPulse(OmTrack, ticks); }
