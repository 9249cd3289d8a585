// The island of the landscape scene as functions: its height, where its
// mushrooms stand, the drifting mushroom's way and the camera's flight.
#pragma once
#include "models/model_geometry.h"

constexpr int IslandTiles = 8;      // 8 x 8 terrain meshes
constexpr int IslandTileCells = 8;  // cells along a tile's side
constexpr double IslandCell = 275;
constexpr double IslandHalf = IslandTiles * IslandTileCells * IslandCell / 2;  // 8800: no part of it lies
// farther than the far distance from an eye over it, so none drops out of view
constexpr double IslandFloor = -1000;  // the deepest lake bed
constexpr double IslandPeak = 3600;

double IslandHeight(double x, double y);

struct MushroomSpot {
  const char* name;
  double x, y, height, cap, lean, leanAngle;
};
extern const MushroomSpot MushroomSpots[3];
constexpr double DrifterHeight = 1500;
constexpr double DrifterCap = 800;
// Height of the drifter's bounding-box centre above its foot.
constexpr double DrifterCentreHeight = (DrifterHeight + 0.6 * DrifterCap - 120) / 2;
P3 DriftingMushroomAt(int tick);  // the centre of its bounding box

// The flight round the island, which the scene's shots are cut from, at its
// own pace: tick is the flight's, not the scene's.
constexpr int FlightTicks = 3840;
P3 FlightEyeAt(int tick);
P3 FlightTargetAt(int tick);
double FlightRollAt(int tick);  // degrees
