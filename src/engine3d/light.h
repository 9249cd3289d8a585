// The one point light of the 3D scenes and the ambient level under it.
#pragma once
#include <cstdint>

#include "engine3d/mesh.h"

extern Point3i LightPosition;  // world units
extern std::int32_t LightIntensity;
extern std::int32_t AmbientLevel;  // shade every lit vertex starts from

// Start-up step: position (0, 0, 0), intensity 0, ambient 165.
void InitLightGlobals();
