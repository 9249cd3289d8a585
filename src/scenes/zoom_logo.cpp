#include "driver/assets.h"
#include "scenes/scenes.h"
#include "scenes/zoom_pulse.h"

void SceneZoomLogo() { DrawZoomPulse(LogoPicture, LogoTrack); }
