// The three 3D scenes' model files and their textures, as mkdata makes them.
#pragma once
#include <cstdint>

#include "writers/tds_writer.h"
#include "writers/zip_writer.h"

// Length of each 3D scene on the show's timeline, in ticks (an order
// position of the song lasts 192 ticks there); every flight's keys reach at
// least this far and come to rest on a view worth holding.
constexpr std::int32_t MushroomSceneTicks = 2304;   // 12 positions
constexpr std::int32_t LandscapeSceneTicks = 3840;  // 20 positions
constexpr std::int32_t GreetingsSceneTicks = 1536;  // 8 positions

// "shrooms\pilz.3ds": mesh 0 the caps (environment-mapped), mesh 1 stems,
// gills, ground and sky; camera, light and their tracks.
TdsScene MakeMushroomScene();
// "land\land.3ds": 64 terrain tiles, the lakes, four mushrooms (the first
// travels), the open sea; the camera flight.
TdsScene MakeLandscapeScene();
// "greetz\greetz.3ds": four greeting panels and the camera flight past them.
TdsScene MakeGreetingsScene();

// Adds the three model files and their eleven textures to the archive.
void AddShowModels(ZipArchive& archive);
