// "greetz\greetz.3ds": four wide greeting panels standing round a circle,
// facing in, and a camera turning from one to the next, lingering at each.
// They stand in reading order: each next panel comes in from the right.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "models/model_geometry.h"
#include "models/show_models.h"
#include "models/texture_atlas.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double PanelRing = 1550;  // panels' distance from the centre
constexpr double EyeRing = 950;     // the eye's: about 600 from a panel, where
                                    // the light at the eye shows the texture's own colours
constexpr double PanelHeight = 330;  // about four fifths of the band's height from the eye, with room to turn
constexpr double PanelWidth = PanelHeight * GreetPanelAspect;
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
constexpr double StepRadians = PanelStep * Pi / 180;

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
  return b.mesh;
}

constexpr int Keys = 51;
constexpr int Step = 32;  // the last key at tick 1600
constexpr double Last = (Keys - 1) * Step;

// Progress round the circle in panels: slow in front of each, quick between.
double Phase(int tick) {
  // Ends on the last panel, where the camera comes to rest.
  double q = -0.3 + 3.3 * std::clamp(tick / Last, 0.0, 1.0);
  return q - 0.97 * std::sin(2 * Pi * q) / (2 * Pi);
}

P3 EyeAt(int tick) {
  double q = Phase(tick);
  double a = q * StepRadians;
  double r = EyeRing + 40 * std::sin(2 * Pi * q + 1.0);
  return {r * std::cos(a), r * std::sin(a), 20 + 50 * std::sin(Pi * q)};
}

P3 TargetAt(int tick) {
  double q = Phase(tick);
  double a = q * StepRadians;
  // Between panels the view runs a little ahead, into the turn.
  double ahead = 0.06 * std::sin(2 * Pi * q) * (PanelStep < 0 ? -1 : 1);
  double h = 0;
  for (const Panel& p : Panels) h += p.height * std::max(0.0, 1 - std::fabs(q - p.angle / PanelStep));
  return {PanelRing * std::cos(a + ahead), PanelRing * std::sin(a + ahead), h};
}

}  // namespace

TdsScene MakeGreetingsScene() {
  TdsScene scene;
  for (const Panel& p : Panels) scene.meshes.push_back(PanelMesh(p));
  // The scene restores the file's camera every frame, and it is what shows once
  // the keys run out: the last panel.
  const int last = static_cast<int>(Last);
  auto roll = [](int t) { return 4.0 * std::sin(Phase(t) * Pi); };
  P3 eye = EyeAt(last), target = TargetAt(last);
  scene.cameras.push_back({"greetcam", {float(eye.x), float(eye.y), float(eye.z)},
                           {float(target.x), float(target.y), float(target.z)}, static_cast<float>(roll(last)), 35.0f});
  TdsNode camera{TdsNodeKind::Camera, "greetcam", SampleKeys(Keys, Step, EyeAt), {}};
  camera.roll = SampleKeys(Keys, Step, [&](int t) { return P3{roll(t), 0, 0}; });
  scene.nodes.push_back(camera);
  scene.nodes.push_back({TdsNodeKind::Target, "greetcam", SampleKeys(Keys, Step, TargetAt), {}});
  scene.lastFrame = static_cast<std::int32_t>(Last);
  return scene;
}
