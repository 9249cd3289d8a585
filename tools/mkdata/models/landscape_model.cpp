// "land\land.3ds": an island of hills and lakes in an open sea, four giant
// mushrooms (one drifts over the water), and a camera flight across it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "models/landscape_shape.h"
#include "models/model_geometry.h"
#include "models/show_models.h"
#include "models/texture_atlas.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TerrainTile = 1400;  // one mirrored texture tile on the ground
constexpr double WaterTile = 1800;

// Texture rows follow the height (lake beds dark, crests pale), shifted a
// little across the ground so the bands do not run as straight lines.
double TerrainV(double x, double y, double h) {
  double band = std::clamp((h - IslandFloor) / (IslandPeak - IslandFloor), 0.0, 1.0);
  return std::clamp(0.82 * band + 0.16 * Mirror(y / TerrainTile + 0.3 * x / TerrainTile), 0.0, 1.0);
}

void AddTerrainTile(TdsScene& scene, int ti, int tj) {
  char name[16];
  std::snprintf(name, sizeof name, "land%02d", tj * IslandTiles + ti);
  MeshBuilder b(name);
  AddGrid(b, IslandTileCells, IslandTileCells, false, [&](int i, int j) {
    double x = -IslandHalf + (ti * IslandTileCells + i) * IslandCell;
    double y = -IslandHalf + (tj * IslandTileCells + j) * IslandCell;
    double h = IslandHeight(x, y);
    return GridPoint{{x, y, h}, Mirror(x / TerrainTile), TerrainV(x, y, h)};
  });
  scene.meshes.push_back(b.mesh);
}

GridPoint WaterPoint(double x, double y, double z) { return {{x, y, z}, Mirror(x / WaterTile), Mirror(y / WaterTile)}; }

// Lakes: the cells of the inner sea grid where the ground dips under the
// water. The water is added onto the ground, so a cell that is mostly dry
// costs a whole second layer of pixels: a cell is kept only where enough of
// it is under water that the shore would show it missing.
void AddLakes(TdsScene& scene) {
  MeshBuilder b("lakes");
  AddGrid(
      b, SeaInnerCells, SeaInnerCells, false,
      [&](int i, int j) { return WaterPoint(-SeaInnerHalf + i * SeaCell, -SeaInnerHalf + j * SeaCell, 0); },
      [&](int i, int j) {
        double x0 = -SeaInnerHalf + i * SeaCell, y0 = -SeaInnerHalf + j * SeaCell;
        constexpr int Probe = 8;
        int wet = 0;
        for (int a = 0; a <= Probe; ++a)
          for (int c = 0; c <= Probe; ++c) wet += IslandHeight(x0 + SeaCell * a / Probe, y0 + SeaCell * c / Probe) < 40;
        return wet >= 6;
      });
  scene.meshes.push_back(b.mesh);
}

// The open sea around the island, out to where the camera's view never
// reaches past it: fine cells at the shore, coarser outwards. It lies just
// under the island's sunken rim and reaches in beneath it, so the lakes'
// edge, higher up, always has the sea or the ground behind it, and the rim
// shares no edge with it (where a long edge meets a row of short ones,
// pixels would slip through between them).
void AddOpenSea(TdsScene& scene) {
  constexpr double Inner = SeaInnerHalf - SeaCell;
  constexpr int InnerCells = 10;
  const double outer[] = {70000, 45000, 30000, 20000, 14000, 10500};
  constexpr int Outer = 6;
  std::vector<double> lines;
  for (double d : outer) lines.push_back(-d);
  for (int k = 0; k <= InnerCells; ++k) lines.push_back(-Inner + 2 * Inner * k / InnerCells);
  for (int k = Outer - 1; k >= 0; --k) lines.push_back(outer[k]);
  const int n = static_cast<int>(lines.size()) - 1;
  MeshBuilder b("sea");
  AddGrid(
      b, n, n, false,
      [&](int i, int j) { return WaterPoint(lines[std::size_t(i)], lines[std::size_t(j)], IslandFloor - 20); },
      [&](int i, int j) {
        auto inner = [&](int k) { return k >= Outer && k < Outer + InnerCells; };
        return !(inner(i) && inner(j));
      });
  scene.meshes.push_back(b.mesh);
}

// A giant mushroom standing at base: stem, gills and cap in one lathe, the
// cap's skin in the upper band of its texture, the stem in the lower.
TdsMesh GiantMushroom(const char* name, P3 base, double height, double cap, double lean, double leanAngle) {
  MeshBuilder b(name);
  const double stem = cap * 0.2;
  auto stemV = [](double t) { return AtlasRows(t, LandStemRows.lo, LandStemRows.hi); };
  auto capV = [](double t) { return AtlasRows(t, LandCapRows.lo, LandCapRows.hi); };
  std::vector<ProfilePoint> profile = {
      {stem * 1.8, -120, stemV(1.0)},          {stem * 1.3, height * 0.1, stemV(0.85)},
      {stem * 1.0, height * 0.4, stemV(0.55)}, {stem * 0.9, height * 0.75, stemV(0.25)},
      {stem * 0.85, height - 0.05 * cap, stemV(0.0)},
      {cap * 0.55, height - 0.1 * cap, stemV(0.0)},  // gills, facing down
      {cap * 0.95, height - 0.16 * cap, capV(1.0)},
  };
  constexpr int Rings = 5;
  for (int k = 0; k < Rings; ++k) {
    double a = double(k) / (Rings - 1);
    double phi = a * Pi / 2;
    double r = k == Rings - 1 ? 0.0 : cap * std::cos(phi) * (1.0 + 0.08 * std::sin(2 * phi));
    profile.push_back({r, height + 0.6 * cap * std::sin(phi) - 0.1 * cap * (1 - a), capV(1.0 - a)});
  }
  AddLathe(b, base, 14, profile, 2, lean, leanAngle);
  return b.mesh;
}

P3 Ground(double x, double y) { return {x, y, IslandHeight(x, y)}; }

}  // namespace

TdsScene MakeLandscapeScene() {
  TdsScene scene;
  for (int tj = 0; tj < IslandTiles; ++tj)
    for (int ti = 0; ti < IslandTiles; ++ti) AddTerrainTile(scene, ti, tj);
  AddLakes(scene);
  P3 drift = DriftingMushroomAt(0);
  scene.meshes.push_back(GiantMushroom("drifter", drift - P3{0, 0, DrifterCentreHeight}, DrifterHeight, DrifterCap, 0, 0));
  for (const MushroomSpot& m : MushroomSpots)
    scene.meshes.push_back(GiantMushroom(m.name, Ground(m.x, m.y), m.height, m.cap, m.lean, m.leanAngle));
  AddOpenSea(scene);

  // The scene restores the file's camera every frame, and it is what shows once
  // the keys run out: the flight's last view.
  const int last = (FlightKeys - 1) * FlightStep;
  scene.cameras.push_back(
      {"flight", ToTds(FlightEyeAt(last)), ToTds(FlightTargetAt(last)), static_cast<float>(FlightRollAt(last)), 35.0f});
  TdsNode camera{TdsNodeKind::Camera, "flight", SampleKeys(FlightKeys, FlightStep, FlightEyeAt), {}};
  camera.roll = SampleKeys(FlightKeys, FlightStep, [](int t) { return P3{FlightRollAt(t), 0, 0}; });
  scene.nodes.push_back(camera);
  scene.nodes.push_back({TdsNodeKind::Target, "flight", SampleKeys(FlightKeys, FlightStep, FlightTargetAt), {}});
  scene.nodes.push_back({TdsNodeKind::Object, "drifter", SampleKeys(FlightKeys, FlightStep, DriftingMushroomAt), {}});
  scene.lastFrame = last;
  return scene;
}
