// The 2D scenes' spline results, shared and never reset: a track evaluated
// outside its keys leaves what the last evaluation, in any scene, put here.
#pragma once

extern double TrackX;
extern double TrackY;
extern double TrackZ;
