/*
 * Keeps the light values that TransformMesh reads when it shades vertices.
 */
#include "engine3d/light.h"

Point3i LightPosition = {0, 0, 0};
std::int32_t LightIntensity = 0;
std::int32_t AmbientLevel = 165;

void InitLightGlobals() {
  LightPosition = {0, 0, 0};
  LightIntensity = 0;
  AmbientLevel = 165;
}
