// Scenes 1 and 3: a picture centred on black, sized by its track in percent
// and washed towards white by the track's third value.
#pragma once
#include "engine3d/spline.h"
#include "gfx/image.h"

void DrawZoomPulse(const Image16& picture, const SplineTrack& track);
// The track's last place after its frames of ticks 0 to ticks - 1.
void ReplayZoomPulse(const SplineTrack& track, std::int32_t ticks);
