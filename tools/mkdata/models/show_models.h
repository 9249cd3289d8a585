// The three 3D scenes' model files and their textures, as mkdata makes them.
#pragma once
#include <cstdint>

#include "writers/tds_writer.h"
#include "writers/zip_writer.h"

// Length of each 3D scene on the show's timeline, in ticks: whole two-bar
// phrases (192 ticks), which the scenes cut into shots of one, two or four
// bars on the music's downbeats. Every flight's keys reach the scene's end.
constexpr std::int32_t CutTicks = 192;
constexpr std::int32_t MushroomSceneTicks = 12 * CutTicks;
constexpr std::int32_t LandscapeSceneTicks = 13 * CutTicks;
constexpr std::int32_t GreetingsSceneTicks = 8 * CutTicks;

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
