// Building blocks of the show's models: meshes grown vertex by vertex, grids and
// lathe surfaces, mirrored texture tiling, and smooth paths sampled into
// evenly spaced keyframer keys.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "writers/tds_writer.h"

struct P3 {
  double x, y, z;
};

inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Length(P3 a);

// Texture coordinates that bounce between 0 and 1 instead of wrapping: a
// texture tiles mirrored across a surface without seams, so no vertex has to
// be doubled (which would split its normal).
double Mirror(double t);

// Maps 0..1 into the rows [lo, hi] of a texture atlas, as a 0..1 coordinate.
double AtlasRows(double t, int lo, int hi);

struct MeshBuilder {
  TdsMesh mesh;
  bool mapped = true;

  explicit MeshBuilder(std::string name, bool withMapping = true);
  std::uint16_t Vertex(P3 p, double u = 0, double v = 0);
  void Face(std::uint16_t a, std::uint16_t b, std::uint16_t c);
  // a, b, c, d counter-clockwise seen from the outside; split along a-c.
  void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d);
};

struct GridPoint {
  P3 p;
  double u, v;
};

// An (nu + 1) x (nv + 1) sheet of vertices at f(i, j); the outside is where
// d/di x d/dj points. closeU joins column nu back to column 0 (f is not asked
// for column nu then). Rows whose every point is the same (a pole) collapse to
// one vertex with a fan of triangles.
void AddGrid(MeshBuilder& b, int nu, int nv, bool closeU, const std::function<GridPoint(int i, int j)>& f,
             const std::function<bool(int i, int j)>& keepCell = nullptr);

// A surface of revolution about the vertical axis through base: profile points
// (radius, height) in order so that the outside lies to the right of the
// profile walked upwards; u mirrored around (tiles times), v given per point.
// A first or last point of radius 0 is one pole vertex with a fan of faces.
// lean tilts the shape: each point moves sideways by lean x its height, towards leanAngle.
// uv, when given, places each vertex in the texture itself from its mirrored
// place round the axis (0 to 1), its point's v and its position relative to base.
struct ProfilePoint {
  double r, z, v;
};
using LatheMapping = std::function<std::pair<double, double>(double around, double v, P3 local)>;
void AddLathe(MeshBuilder& b, P3 base, int segments, const std::vector<ProfilePoint>& profile, int tiles,
              double lean = 0.0, double leanAngle = 0.0, const LatheMapping& uv = nullptr);

// A smooth curve through waypoints (uniform Catmull-Rom), walked at even speed.
class SmoothPath {
 public:
  explicit SmoothPath(std::vector<P3> waypoints);
  P3 At(double s) const;  // s from 0 (first waypoint) to 1 (last), by arc length
  double TotalLength() const { return cumulative_.back(); }
  double LengthTo(std::size_t waypoint) const;  // along the curve from the first

 private:
  std::vector<P3> dense_;
  std::vector<double> cumulative_;
};

inline TdsVec ToTds(P3 p) { return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}; }

// count keys at ticks 0, step, 2 step, ...; f gets the tick.
std::vector<TdsKey> SampleKeys(int count, int step, const std::function<P3(int tick)>& f);

// A camera flight cut into shots, each a whole number of bars long: in each
// shot the eye, the target and the roll glide from their first values to their
// last, and at the shot's end the view cuts to the next. Each shot is keyed at
// its first two ticks and its last two, all four on its line of motion, so the
// camera moves through both sides of every cut: the spline's one segment that
// reaches across a cut lies between two ticks and is never drawn. Inside the
// shot the glide eases to half its mean speed at either end, never to a stop.
// The flight starts at tick 0 and its last key is at `rest`, at most the last
// shot's end.
struct Shot {
  P3 eyeFrom, eyeTo, targetFrom, targetTo;
  double rollFrom = 0, rollTo = 0;  // degrees
  int bars = 2;                     // 1, 2 or 4, with the phrase
};
struct ShotKeys {
  std::vector<TdsKey> eye, target, roll;
};
// The tick each shot starts at, and after the last the flight's end.
std::vector<int> ShotStarts(const std::vector<Shot>& shots, int barTicks);
ShotKeys CutShots(const std::vector<Shot>& shots, int barTicks, int rest);
