// "shrooms\pilz.3ds": a grove of glowing mushrooms under a night dome, a light
// weaving between the caps and a camera circling in on them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "models/model_geometry.h"
#include "models/shot_plans.h"
#include "models/show_models.h"
#include "models/texture_atlas.h"
#include "pi.h"

namespace {

struct Shroom {
  double x, y;    // foot on the ground
  double height;  // where the cap's rim sits
  double cap;     // cap radius
  double stem;    // stem radius
  double lean;    // sideways drift per unit of height
  double leanAngle;
};

constexpr Shroom Grove[] = {
    {0, 0, 700, 420, 70, 0.06, 0.5},        {660, 400, 420, 260, 45, 0.10, 0.4},  {-580, 470, 520, 300, 50, 0.08, 2.6},
    {-320, -640, 350, 210, 38, 0.12, 4.3},  {540, -540, 560, 330, 55, 0.05, 5.5}, {1180, -60, 300, 180, 32, 0.14, 0.1},
    {-1080, -160, 460, 250, 42, 0.09, 3.3}, {160, 1040, 330, 200, 35, 0.11, 1.7},
};

constexpr double GroundHalf = 3000;  // the ground square runs from -3000 to 3000
constexpr double DomeRadius = 4400;  // covers the square's corners

// Soft mounds around the grove, sinking a little at its rim.
double GroundHeight(double x, double y) {
  return 45 * std::sin(x * 0.0021 + 0.7) * std::cos(y * 0.0017 - 0.4) + 30 * std::sin((x + y) * 0.0033) -
         0.000012 * (x * x + y * y);
}

void AddCap(MeshBuilder& caps, const Shroom& s) {
  double ground = GroundHeight(s.x, s.y);
  std::vector<ProfilePoint> profile;
  // From the curled rim up to the crown.
  constexpr int Rings = 6;
  for (int k = 0; k < Rings; ++k) {
    double a = double(k) / (Rings - 1);
    double phi = a * Pi / 2;
    double r = s.cap * std::cos(phi) * (0.96 + 0.1 * std::sin(2 * phi));
    double z = s.height + 0.55 * s.cap * std::sin(phi) - 0.16 * s.cap * (1 - a) * (1 - a);
    profile.push_back({k == Rings - 1 ? 0.0 : r, z, 0});
  }
  AddLathe(caps, {s.x, s.y, ground}, 16, profile, 2, s.lean, s.leanAngle);
}

void AddStemAndGills(MeshBuilder& b, const Shroom& s) {
  double ground = GroundHeight(s.x, s.y);
  double top = s.height - 0.06 * s.cap;
  std::vector<ProfilePoint> stem;
  // The foot flares and sinks into the ground; the stem thins towards the cap.
  const double foot[][2] = {{1.7, -30}, {1.35, 0.08}, {1.05, 0.3}, {0.95, 0.55}, {0.88, 0.8}, {0.85, 1.0}};
  for (const auto& f : foot) {
    double z = f[1] < 0 ? f[1] : f[1] * top;
    stem.push_back({s.stem * f[0], z, AtlasRows(f[1] < 0 ? 0 : f[1], PilzStemRows.lo, PilzStemRows.hi)});
  }
  AddLathe(b, {s.x, s.y, ground}, 12, stem, 1, s.lean, s.leanAngle);
  // Gills: from the stem out to under the rim, facing down.
  std::vector<ProfilePoint> gills = {
      {s.stem * 0.85, top, AtlasRows(0.0, PilzGillRows.lo, PilzGillRows.hi)},
      {s.cap * 0.55, s.height - 0.11 * s.cap, AtlasRows(0.5, PilzGillRows.lo, PilzGillRows.hi)},
      {s.cap * 0.93, s.height - 0.16 * s.cap, AtlasRows(1.0, PilzGillRows.lo, PilzGillRows.hi)}};
  AddLathe(b, {s.x, s.y, ground}, 12, gills, 2, s.lean, s.leanAngle);
}

void AddGround(MeshBuilder& b) {
  constexpr int Cells = 18;
  // One mirrored tile of the moss band: its 70 rows over 700 units, its 256
  // columns over 2600, so a texel is about square on the ground.
  constexpr double TileV = 700, TileU = 2600;
  AddGrid(b, Cells, Cells, false, [&](int i, int j) {
    double x = -GroundHalf + 2 * GroundHalf * i / Cells;
    double y = -GroundHalf + 2 * GroundHalf * j / Cells;
    return GridPoint{
        {x, y, GroundHeight(x, y)}, Mirror(x / TileU), AtlasRows(Mirror(y / TileV), PilzMossRows.lo, PilzMossRows.hi)};
  });
}

// The inside of a dome: its faces look inwards, at the grove. The sky's
// colour runs up the dome, so its texture runs that way along u, across all
// 256 columns; round the dome v bounces across the sky band once per
// segment. A texel then covers a few pixels at most, so the stars painted as
// single texels stay points (a texel magnified to a dozen pixels shows its
// square, skewed a little on every row by the rasterizer's whole-texel steps).
void AddDome(MeshBuilder& b) {
  constexpr int Segments = 24;
  constexpr int Rings = 6;
  std::vector<ProfilePoint> profile;
  // Walked from the crown down to below the horizon, so the outside of the
  // surface (to the right of the walk) faces the centre; v holds the height
  // on the sky, 1 at the crown.
  for (int k = 0; k <= Rings; ++k) {
    double elevation = (80.0 - 88.0 * k / Rings) * Pi / 180;
    double r = k == 0 ? 0.0 : DomeRadius * std::cos(elevation);
    profile.push_back({r, DomeRadius * std::sin(elevation), 1.0 - double(k) / Rings});
  }
  AddLathe(b, {0, 0, -250}, Segments, profile, Segments / 2, 0, 0, [](double around, double up, P3) {
    return std::pair{up, AtlasRows(around, PilzSkyRows.lo, PilzSkyRows.hi)};
  });
}

// The grove seen from a wide circle first, then low round its rim looking in
// under the caps, up over them, and at the end from low outside the ring,
// looking up past the grove into the sky, to the light and its flare. The eye keeps outside every cap's
// reach: among the stems a near stem would fill the band.
const std::vector<P3> CameraWay = {{2800, -1600, 1400}, {2600, 300, 1000},   {1700, 1500, 700},   {200, 2100, 450},
                                   {-1400, 1500, 350},  {-1950, 100, 300},   {-1500, -1300, 260}, {0, -1950, 240},
                                   {1500, -1300, 300},  {2000, 200, 600},    {1500, 1500, 1700},  {-300, 1500, 1900},
                                   {-1400, 100, 1700},  {-1300, -1200, 650}, {-600, -2000, 220}};
const std::vector<P3> TargetWay = {{0, 0, 450},       {100, 100, 450},   {0, 200, 420},     {-200, 200, 380},
                                   {-300, 0, 350},    {-300, -200, 330}, {0, -300, 330},    {200, -300, 330},
                                   {300, 0, 350},     {300, 200, 380},   {0, 100, 300},     {-200, 0, 300},
                                   {-100, -200, 350}, {-200, -200, 800}, {-600, -600, 1300}};
// The light circles the grove high above the caps: close enough to make them
// shine, never so close that a cap burns white. From the middle of the scene
// it sinks towards them, so the caps and the flare share the view well before
// the end.
P3 LightAt(int tick) {
  double a = tick * 0.0042 + 0.8;
  double r = 650 + 250 * std::sin(tick * 0.0061);
  double sink = std::clamp((tick - 1100) / 400.0, 0.0, 1.0);
  sink = sink * sink * (3 - 2 * sink);
  return {r * std::cos(a), r * std::sin(a), 1750 + 150 * std::sin(tick * 0.0093 + 1.0) - 500 * sink};
}

}  // namespace

TdsScene MakeMushroomScene() {
  MeshBuilder caps("caps", false);
  for (const Shroom& s : Grove) AddCap(caps, s);
  MeshBuilder ground("grove");
  for (const Shroom& s : Grove) AddStemAndGills(ground, s);
  AddGround(ground);
  AddDome(ground);

  // Twelve shots cut on the music's downbeats, one, two or four bars long with
  // the phrase: each glides along a stretch of the way round the grove (its
  // part that looks at the caps, not up into the sky), as far as its length
  // carries it, and the next starts further on, so the view jumps ahead at
  // every cut. The last looks across the caps from beside the light's bearing,
  // the caps lit from the side and the light with its flare over them.
  constexpr int LastBars = MushroomShotBars.back();
  constexpr int WayBars = PlanBars(MushroomShotBars) - LastBars;
  SmoothPath eye(CameraWay), target(TargetWay);
  std::vector<Shot> shots;
  int bar = 0;
  for (std::size_t j = 0; j + 1 < MushroomShotBars.size(); ++j) {
    const int bars = MushroomShotBars[j];
    const double from = 0.86 * bar / WayBars, to = from + 0.86 * 0.55 * bars / WayBars;
    const double roll = j % 2 ? -5.0 : 5.0;
    shots.push_back({eye.At(from), eye.At(to), target.At(from), target.At(to), roll, roll * 0.4, bars});
    bar += bars;
  }
  const P3 light = LightAt(MushroomSceneTicks);
  const double beside = std::atan2(light.y, light.x) + 1.5;
  auto outside = [&](double turn, double distance, double height) {
    return P3{distance * std::cos(beside + turn), distance * std::sin(beside + turn), height};
  };
  const P3 between = {light.x * 0.5, light.y * 0.5, 850};
  shots.push_back(
      {outside(0.15, 2100, 1400), outside(0.0, 1750, 1350), between + P3{0, 0, -60}, between, -3, 0, LastBars});
  const ShotKeys keys = CutShots(shots, CutTicks / 2, MushroomSceneTicks);

  TdsScene scene;
  scene.meshes = {caps.mesh, ground.mesh};
  // The camera the scene falls back to once the keys run out: the last view.
  const Shot& end = shots.back();
  scene.cameras.push_back({"cam", ToTds(end.eyeTo), ToTds(end.targetTo), static_cast<float>(end.rollTo), 35.0f});
  scene.lights.push_back({"glow", ToTds(LightAt(0))});
  TdsNode camera{TdsNodeKind::Camera, "cam", keys.eye, {}};
  camera.roll = keys.roll;
  scene.nodes.push_back(camera);
  scene.nodes.push_back({TdsNodeKind::Target, "cam", keys.target, {}});
  constexpr int LightKeys = 50, LightStep = 48;  // the last key at tick 2352, just past the scene's end
  scene.nodes.push_back({TdsNodeKind::Light, "glow", SampleKeys(LightKeys, LightStep, LightAt), {}});
  scene.lastFrame = MushroomSceneTicks;
  return scene;
}
