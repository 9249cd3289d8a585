// "land\land.3ds": an island of hills and lakes in an open sea, four giant
// mushrooms (one drifts over the water), and a camera flight across it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "models/landscape_shape.h"
#include "models/model_geometry.h"
#include "models/shot_plans.h"
#include "models/show_models.h"
#include "models/texture_atlas.h"
#include "pi.h"

namespace {

constexpr double TerrainTile = 2200;  // one mirrored texture tile on the ground
// Along y the ground's band holds fewer rows than the texture: its tile is as
// much shorter, so the texels keep their size.
constexpr double TerrainTileV = TerrainTile * (LandGroundRows.hi - LandGroundRows.lo) / 255.0;
constexpr double WaterTile = 4200;  // large, so the ripples do not read as tiles

// A corner of a ground cell, and where the ground crosses the water level on
// the edge between two corners: found from the two in one order, so that the
// faces on either side of the edge, in this tile or the next, share the point.
struct Corner {
  double x, y, h;
};
Corner Crossing(Corner a, Corner b) {
  if (std::pair{b.x, b.y} < std::pair{a.x, a.y}) std::swap(a, b);
  double t = a.h / (a.h - b.h);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0};
}

// One triangle of the ground cut along the water line: the part above it, and
// the part below flattened onto the water. Each part keeps the triangle's
// turn, as a triangle or a quad.
void CutAtWater(const Corner (&t)[3], std::vector<Corner>& dry, std::vector<Corner>& wet) {
  for (int k = 0; k < 3; ++k) {
    const Corner& a = t[k];
    const Corner& b = t[(k + 1) % 3];
    (a.h >= 0 ? dry : wet).push_back(a);
    if ((a.h >= 0) != (b.h >= 0)) {
      Corner c = Crossing(a, b);
      dry.push_back(c);
      wet.push_back(c);
    }
  }
  for (Corner& c : wet) c.h = 0;
}

// Polygons of three or four corners as fans of faces. A vertex is shared by
// the faces of one kind (ground, water) at one place; the ground and the
// water keep their own vertices along the shore, each mapped into its band.
class PolygonMesh {
 public:
  explicit PolygonMesh(const char* name) : b(name) {}
  using Mapping = std::function<std::pair<double, double>(const Corner&)>;
  // backed: each face also gets its back, so that its vertices' normals add
  // up to none and the light at the eye leaves them at the ambient level.
  void Add(const std::vector<Corner>& polygon, int kind, const Mapping& uv, bool backed = false) {
    if (polygon.size() < 3) return;
    std::vector<std::uint16_t> at;
    for (const Corner& c : polygon) {
      auto key = std::tuple{kind, c.x, c.y, c.h};
      auto found = index.find(key);
      if (found == index.end()) {
        auto [u, v] = uv(c);
        found = index.emplace(key, b.Vertex({c.x, c.y, c.h}, u, v)).first;
      }
      at.push_back(found->second);
    }
    for (std::size_t k = 1; k + 1 < at.size(); ++k) {
      b.Face(at[0], at[k], at[k + 1]);
      if (backed) b.Face(at[0], at[k + 1], at[k]);
    }
  }
  MeshBuilder b;

 private:
  std::map<std::tuple<int, double, double, double>, std::uint16_t> index;
};

std::pair<double, double> GroundMapping(const Corner& c) {
  // Mapped straight down: a slope shows the texture stretched, never
  // compressed into streaks.
  return {Mirror(c.x / TerrainTile), AtlasRows(Mirror(c.y / TerrainTileV), LandGroundRows.lo, LandGroundRows.hi)};
}

std::pair<double, double> WaterMapping(const Corner& c, AtlasBand rows) {
  return {Mirror(c.x / WaterTile), AtlasRows(Mirror(c.y / WaterTile), rows.lo, rows.hi)};
}

Corner CellCorner(int i, int j) {
  double x = -IslandHalf + i * IslandCell, y = -IslandHalf + j * IslandCell;
  return {x, y, IslandHeight(x, y)};
}

// The triangles of the ground cell whose low corner is (i, j), counter-clockwise
// seen from above, split along the same diagonal as every cell.
void ForCellTriangles(int i, int j, const std::function<void(const Corner (&)[3])>& f) {
  const Corner c00 = CellCorner(i, j), c10 = CellCorner(i + 1, j), c11 = CellCorner(i + 1, j + 1),
               c01 = CellCorner(i, j + 1);
  f({c00, c10, c11});
  f({c00, c11, c01});
}

// A tile of the ground and the island's water over it, in one mesh: the water
// is every part of a ground face that lies under the water level, flat on it,
// so the shore is the ground's own water line, smooth across the cells and the
// tiles, with no water under the ground to sort in front of it. The water is
// drawn at the ambient level alone, as the open sea is drawn unlit: its band
// is painted brighter by as much as that level darkens it, so the two meet
// without a seam at the island's edge.
void AddTerrainTile(TdsScene& scene, int ti, int tj) {
  char name[16];
  std::snprintf(name, sizeof name, "land%02d", tj * IslandTiles + ti);
  PolygonMesh m(name);
  for (int j = 0; j < IslandTileCells; ++j)
    for (int i = 0; i < IslandTileCells; ++i)
      ForCellTriangles(ti * IslandTileCells + i, tj * IslandTileCells + j, [&](const Corner(&t)[3]) {
        std::vector<Corner> dry, wet;
        CutAtWater(t, dry, wet);
        m.Add(dry, 0, GroundMapping);
        m.Add(
            wet, 1, [](const Corner& c) { return WaterMapping(c, LandWaterRows); }, true);
      });
  scene.meshes.push_back(m.b.mesh);
}

// The show draws its fifth mesh added onto the frame, as the lakes were
// once drawn over their beds. The island's water is now the tiles' own (a
// glint added over it along the shore sorted behind the water in patches, and
// read as steps again): the mesh keeps one face, level with the water, mapped
// into the black band of the water's texture, so it adds nothing.
void AddLakes(TdsScene& scene) {
  MeshBuilder b("lakes");
  const double v = AtlasRows(0.5, WaterLakeRows.lo, WaterLakeRows.hi);
  // Made one after another (the order of a call's arguments is the
  // compiler's), last corner first, as the recorded data have them.
  const std::uint16_t v2 = b.Vertex({0, IslandCell, 0}, 0.5, v);
  const std::uint16_t v1 = b.Vertex({IslandCell, 0, 0}, 0.5, v);
  const std::uint16_t v0 = b.Vertex({0, 0, 0}, 0.5, v);
  b.Face(v0, v1, v2);
  scene.meshes.push_back(b.mesh);
}

GridPoint WaterPoint(double x, double y, AtlasBand rows) {
  return {{x, y, 0}, Mirror(x / WaterTile), AtlasRows(Mirror(y / WaterTile), rows.lo, rows.hi)};
}

// The open sea around the island, level with the island's water and meeting
// it at the ground's cell corners, out to a horizon that the view never sees
// past, and the night sky over it: one mesh that keeps its far faces. Near the
// island the sea's cells are narrow: a long cell there would sort by its
// middle in front of hills that stand before its far end, and cover them. The
// sky's colour runs up the dome along u (more of it low down, where the glow
// is), and v bounces across its band once per segment round it.
void AddSeaAndSky(TdsScene& scene) {
  const double outer[] = {42000, 16000, 11000};
  std::vector<double> lines;
  for (double d : outer) lines.push_back(-d);
  for (int k = 0; k <= IslandTiles * IslandTileCells; ++k) lines.push_back(-IslandHalf + k * IslandCell);
  for (auto d = std::rbegin(outer); d != std::rend(outer); ++d) lines.push_back(*d);
  const int n = static_cast<int>(lines.size()) - 1;
  MeshBuilder b("sea");
  AddGrid(
      b, n, n, false,
      [&](int i, int j) { return WaterPoint(lines[std::size_t(i)], lines[std::size_t(j)], WaterSeaRows); },
      [&](int i, int j) {
        double x = (lines[std::size_t(i)] + lines[std::size_t(i + 1)]) / 2,
               y = (lines[std::size_t(j)] + lines[std::size_t(j + 1)]) / 2;
        return std::max(std::fabs(x), std::fabs(y)) > IslandHalf;
      });
  // Walked from the crown down to below the horizon (its outside faces in);
  // its foot lies under the sea's edge from wherever the eye is.
  constexpr double SkyRadius = 60000;
  const double elevation[] = {90, 65, 45, 28, 16, 8, 2, -4};
  const double up[] = {1.0, 0.9, 0.75, 0.58, 0.4, 0.25, 0.12, 0.0};
  constexpr int Segments = 24;
  std::vector<ProfilePoint> profile;
  for (std::size_t k = 0; k < std::size(elevation); ++k) {
    double e = elevation[k] * Pi / 180;
    profile.push_back({k == 0 ? 0.0 : SkyRadius * std::cos(e), SkyRadius * std::sin(e), up[k]});
  }
  AddLathe(b, {0, 0, -2500}, Segments, profile, Segments / 2, 0, 0, [](double around, double u, P3) {
    return std::pair{u, AtlasRows(around, WaterSkyRows.lo, WaterSkyRows.hi)};
  });
  scene.meshes.push_back(b.mesh);
}

// A giant mushroom standing at base: stem and gills in one lathe, the stem's
// bark in the lower band of its texture; the cap in a second, its skin
// mapped as a disc round the crown, so the crown has no seam or pinch.
TdsMesh GiantMushroom(const char* name, P3 base, double height, double cap, double lean, double leanAngle) {
  MeshBuilder b(name);
  const double stem = cap * 0.2;
  auto stemV = [](double t) { return AtlasRows(t, LandStemRows.lo, LandStemRows.hi); };
  const std::vector<ProfilePoint> stemAndGills = {
      {stem * 1.8, -120, stemV(1.0)},
      {stem * 1.3, height * 0.1, stemV(0.85)},
      {stem * 1.0, height * 0.4, stemV(0.55)},
      {stem * 0.9, height * 0.75, stemV(0.25)},
      {stem * 0.85, height - 0.05 * cap, stemV(0.0)},
      {cap * 0.55, height - 0.1 * cap, stemV(0.06)},  // gills, facing down
      {cap * 0.95, height - 0.16 * cap, stemV(0.12)},
  };
  AddLathe(b, base, 14, stemAndGills, 2, lean, leanAngle);
  std::vector<ProfilePoint> top = {{cap * 0.95, height - 0.16 * cap, 0}};
  constexpr int Rings = 5;
  for (int k = 0; k < Rings; ++k) {
    double a = double(k) / (Rings - 1);
    double phi = a * Pi / 2;
    double r = k == Rings - 1 ? 0.0 : cap * std::cos(phi) * (1.0 + 0.08 * std::sin(2 * phi));
    top.push_back({r, height + 0.6 * cap * std::sin(phi) - 0.1 * cap * (1 - a), 0});
  }
  // v: the distance over the cap from the crown, 1 at the rim's edge, so the
  // skin keeps its size down the steep sides instead of stretching there.
  auto along = [&](std::size_t k) { return std::hypot(top[k].r - top[k + 1].r, top[k].z - top[k + 1].z); };
  double rimToCrown = 0;
  for (std::size_t k = 1; k + 1 < top.size(); ++k) rimToCrown += along(k);
  double fromCrown = 0;
  for (std::size_t k = top.size() - 1; k-- > 0;) {
    fromCrown += along(k);
    top[k].v = fromCrown / rimToCrown;
  }
  AddLathe(b, base, 14, top, 2, lean, leanAngle, [&](double, double v, P3 p) {
    // Round the cap's own axis (the lean undone), v from the middle outwards.
    double dx = p.x - lean * p.z * std::cos(leanAngle), dy = p.y - lean * p.z * std::sin(leanAngle);
    double d = std::hypot(dx, dy), cx = d > 0 ? dx / d : 0, cy = d > 0 ? dy / d : 0;
    return std::pair{0.5 + 0.48 * v * cx / 1.08, AtlasRows(0.5 + 0.48 * v * cy / 1.08, LandCapRows.lo, LandCapRows.hi)};
  });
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
  scene.meshes.push_back(
      GiantMushroom("drifter", drift - P3{0, 0, DrifterCentreHeight}, DrifterHeight, DrifterCap, 0, 0));
  for (const MushroomSpot& m : MushroomSpots)
    scene.meshes.push_back(GiantMushroom(m.name, Ground(m.x, m.y), m.height, m.cap, m.lean, m.leanAngle));
  AddSeaAndSky(scene);

  // Twelve shots cut on the music's downbeats, one, two or four bars long with
  // the phrase. Five from the flight in from the sea, along the western shore
  // past the first mushroom, and one round the third; three round the
  // mushrooms from far out over the sea while the music is calm; and, with
  // the music's return, the drifting mushroom, then the flight south past the
  // second.
  std::vector<Shot> shots;
  // Each shot's length, in bars, from the plan the song strikes its hits by.
  auto bars = [&] { return LandscapeShotBars[shots.size()]; };
  auto flown = [&](int from) {
    const int to = from + bars() * CutTicks / 2;
    shots.push_back({FlightEyeAt(from), FlightEyeAt(to), FlightTargetAt(from), FlightTargetAt(to), FlightRollAt(from),
                     FlightRollAt(to), bars()});
  };
  // The eye `clearance` above the highest ground about it.
  auto above = [](double x, double y, double clearance) {
    double ground = 0;
    for (int k = -2; k <= 2; ++k)
      for (int m = -2; m <= 2; ++m) ground = std::max(ground, IslandHeight(x + 700 * k, y + 700 * m));
    return P3{x, y, ground + clearance};
  };
  // Round a mushroom at `centre`, from one bearing to another (degrees), looking at it.
  auto circling = [&](P3 from, P3 to, double bearingFrom, double bearingTo, double distance, double clearance) {
    auto eye = [&](P3 c, double bearing) {
      double r = bearing * Pi / 180;
      return above(c.x + distance * std::cos(r), c.y + distance * std::sin(r), clearance);
    };
    shots.push_back({eye(from, bearingFrom), eye(to, bearingTo), from, to, 3, -3, bars()});
  };
  for (int from : {0, 350, 800, 1250, 1700}) flown(from);
  const MushroomSpot& third = MushroomSpots[2];
  const P3 thirdCap = Ground(third.x, third.y) + P3{0, 0, third.height};
  circling(thirdCap, thirdCap, 70, 100, 4800, 1500);  // from over the northern sea
  // While the music is calm, the first two mushrooms from far out over the
  // sea, their shores and the island's hills behind them, gliding round.
  auto capOf = [&](const MushroomSpot& m) { return Ground(m.x, m.y) + P3{0, 0, m.height}; };
  circling(capOf(MushroomSpots[0]), capOf(MushroomSpots[0]), 215, 250, 5600, 1300);
  circling(capOf(MushroomSpots[1]), capOf(MushroomSpots[1]), 300, 330, 5200, 1200);
  circling(thirdCap, thirdCap, 20, 50, 5400, 1300);
  int bar = 0;
  for (const Shot& s : shots) bar += s.bars;
  const int back = bar * CutTicks / 2;
  circling(DriftingMushroomAt(back), DriftingMushroomAt(back + bars() * CutTicks / 2), 160, 120, 4200, 900);
  for (int from : {2950, 3300}) flown(from);
  // The flight's last keys and the drifter's just past the scene's end.
  constexpr int DriftKeys = 51, DriftStep = 50, FlightEnd = (DriftKeys - 1) * DriftStep;
  const ShotKeys keys = CutShots(shots, CutTicks / 2, FlightEnd);

  // The scene restores the file's camera every frame, and it is what shows once
  // the keys run out: the flight's last view.
  const Shot& end = shots.back();
  scene.cameras.push_back({"flight", ToTds(end.eyeTo), ToTds(end.targetTo), static_cast<float>(end.rollTo), 35.0f});
  TdsNode camera{TdsNodeKind::Camera, "flight", keys.eye, {}};
  camera.roll = keys.roll;
  scene.nodes.push_back(camera);
  scene.nodes.push_back({TdsNodeKind::Target, "flight", keys.target, {}});
  scene.nodes.push_back({TdsNodeKind::Object, "drifter", SampleKeys(DriftKeys, DriftStep, DriftingMushroomAt), {}});
  scene.lastFrame = FlightEnd;
  return scene;
}
