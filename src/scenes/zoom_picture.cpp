/*
 * Ties OmPicture and OmTrack to the zoom pulse; replay zeroes nothing.
 */
#include "assets/assets.h"
#include "scenes/scenes.h"
#include "scenes/zoom_pulse.h"

void SceneZoomPicture() { DrawZoomPulse(OmPicture, OmTrack); }

void ReplayZoomPicture(std::int32_t ticks) { ReplayZoomPulse(OmTrack, ticks); }
