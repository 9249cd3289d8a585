// "greetz\greetz.3ds": four wide greeting panels standing round a circle,
// facing in, and a camera that cuts from one to the next, lingering at each.
// They stand in reading order: each next panel comes in from the right.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "models/model_geometry.h"
#include "models/shot_plans.h"
#include "models/show_models.h"
#include "models/texture_atlas.h"
#include "pi.h"

namespace {

constexpr double PanelRing = 1550;   // panels' distance from the centre
constexpr double EyeRing = 1000;     // the eye's: about 550 from a panel, where the
                                     // light at the eye shows the texture's colours brightly
constexpr double PanelHeight = 400;  // most of the band's height from the eye, the panels nearly edge to edge
constexpr double PanelWidth = PanelHeight * GreetPanelAspect;
constexpr double PlateWidth = PanelWidth * 1.25, PlateHeight = PanelHeight * 2.2;
constexpr int PanelCells = 8;

struct Panel {
  const char* name;
  double angle;   // degrees round the circle
  double height;  // of its centre
  double tilt;    // degrees, leaning back
};
// Close enough round the circle that, turning from one to the next, the view
// always holds a part of both; clockwise seen from above, which is to the
// right seen from the middle.
constexpr double PanelStep = -25;  // degrees
constexpr Panel Panels[4] = {{"greet1", 0 * PanelStep, 0, 4},
                             {"greet2", 1 * PanelStep, 25, -3},
                             {"greet3", 2 * PanelStep, -20, 5},
                             {"greet4", 3 * PanelStep, 15, -2}};

TdsMesh PanelMesh(const Panel& p) {
  MeshBuilder b(p.name);
  double a = p.angle * Pi / 180, tilt = p.tilt * Pi / 180;
  P3 centre = {PanelRing * std::cos(a), PanelRing * std::sin(a), p.height};
  P3 toward = {-std::cos(a), -std::sin(a), 0};  // the panel looks at the centre
  P3 right = {std::sin(a), -std::cos(a), 0};    // as seen from the centre
  // Leaning back: up tips away from the viewer, the facing tips upwards.
  P3 up = P3{0, 0, std::cos(tilt)} - toward * std::sin(tilt);
  P3 facing = toward * std::cos(tilt) + P3{0, 0, std::sin(tilt)};
  AddGrid(b, PanelCells, PanelCells, false, [&](int i, int j) {
    double s = double(i) / PanelCells, t = double(j) / PanelCells;
    // Bowed a little towards the viewer, like a sheet held at its edges.
    double bow = 40 * std::sin(Pi * s) + 12 * std::sin(Pi * t);
    P3 q = centre + right * (PanelWidth * (s - 0.5)) + up * (PanelHeight * (t - 0.5)) + facing * bow;
    return GridPoint{q, s, 1.0 - t};
  });
  // Behind it a larger plate washed in the panel's own background (the
  // texture's band above the lettering, stretched), so the stage round the
  // panels is lit in their colours rather than black.
  constexpr int PlateCells = 6;
  AddGrid(b, PlateCells, PlateCells, false, [&](int i, int j) {
    double s = double(i) / PlateCells, t = double(j) / PlateCells;
    P3 q = centre - facing * 260 + right * (PlateWidth * (s - 0.5)) + up * (PlateHeight * (t - 0.5));
    return GridPoint{q, 0.04 + 0.92 * s, 0.03 + 0.13 * (1.0 - t)};
  });
  return b.mesh;
}

// Where panel k stands, and the eye's place in front of it at a distance from
// the centre, turned by `turn` panels round the circle.
P3 PanelCentre(int k) {
  const double a = Panels[k].angle * Pi / 180;
  return {PanelRing * std::cos(a), PanelRing * std::sin(a), Panels[k].height};
}
P3 EyeBefore(int k, double ring, double turn, double height) {
  const double a = (Panels[k].angle + turn * PanelStep) * Pi / 180;
  return {ring * std::cos(a), ring * std::sin(a), height};
}

}  // namespace

TdsScene MakeGreetingsScene() {
  TdsScene scene;
  for (const Panel& p : Panels) scene.meshes.push_back(PanelMesh(p));
  // Four bars a panel, cut on the music's downbeats with its phrase: the
  // panel lands (the view swings onto it from the side), then the eye drifts
  // back across it while it is read; the second and fourth panels land in two quick
  // one-bar shots, from either side. The eye never stands far enough off for
  // the light it carries to leave a panel dim, and the flight runs on to the
  // scene's end.
  std::vector<Shot> shots;
  auto bars = [&] { return GreetingsShotBars[shots.size()]; };
  for (int k = 0; k < 4; ++k) {
    const P3 centre = PanelCentre(k);
    const double side = k % 2 ? -1 : 1;
    if (k % 2) {
      shots.push_back({EyeBefore(k, EyeRing - 60, 0.30 * side, 90), EyeBefore(k, EyeRing - 30, 0.16 * side, 60),
                       centre + P3{0, 0, -50}, centre + P3{0, 0, -20}, 6 * side, 3 * side, bars()});
      shots.push_back({EyeBefore(k, EyeRing - 40, -0.22 * side, -40), EyeBefore(k, EyeRing - 20, -0.08 * side, 0),
                       centre + P3{0, 0, 20}, centre, -4 * side, -1 * side, bars()});
    } else {
      shots.push_back({EyeBefore(k, EyeRing - 70, 0.28 * side, 90), EyeBefore(k, EyeRing - 40, 0.05 * side, 40),
                       centre + P3{0, 0, -60}, centre, 7 * side, 1 * side, bars()});
    }
    shots.push_back({EyeBefore(k, EyeRing + 10, -0.14 * side, 45), EyeBefore(k, EyeRing - 60, 0.06 * side, -5),
                     centre + P3{0, 0, 25}, centre + P3{0, 0, -15}, -1.5 * side, 0.5 * side, bars()});
  }
  const ShotKeys keys = CutShots(shots, CutTicks / 2, GreetingsSceneTicks);
  // The scene restores the file's camera every frame, and it is what shows once
  // the keys run out: the last panel.
  const Shot& end = shots.back();
  scene.cameras.push_back({"greetcam", ToTds(end.eyeTo), ToTds(end.targetTo), static_cast<float>(end.rollTo), 35.0f});
  TdsNode camera{TdsNodeKind::Camera, "greetcam", keys.eye, {}};
  camera.roll = keys.roll;
  scene.nodes.push_back(camera);
  scene.nodes.push_back({TdsNodeKind::Target, "greetcam", keys.target, {}});
  scene.lastFrame = GreetingsSceneTicks;
  return scene;
}
