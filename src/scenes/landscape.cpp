#include "scenes/empty_band.h"
#include "scenes/scenes.h"

void SceneLandscape() { PresentEmptyBand(); }
