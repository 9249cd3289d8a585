/*
 * Builds meshes out of indexed vertices and turns curves and camera shots into animation keys.
 * Faces refer to vertices by the index MeshBuilder hands back, so AddGrid and AddLathe lay down
 * all their vertices first and then join them. SmoothPath does its sampling once, in the
 * constructor, and its lookups only read the two tables made there. CutShots takes its ticks from
 * ShotStarts and fills the eye, target and roll tracks in step.
 */
#include "models/model_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

double Length(P3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Folds the remainder about 1, so the period is 2 and the sign does not matter: 1.25 gives 0.75,
// 2.25 gives 0.25, and so does -0.25.
double Mirror(double t) {
  double f = std::fmod(std::fabs(t), 2.0);
  return f <= 1.0 ? f : 2.0 - f;
}

// Row 255 maps to 1.0; t is clamped first, so the result stays within the band's own rows.
double AtlasRows(double t, int lo, int hi) { return (lo + std::clamp(t, 0.0, 1.0) * (hi - lo)) / 255.0; }

MeshBuilder::MeshBuilder(std::string name, bool withMapping) : mapped(withMapping) { mesh.name = std::move(name); }

std::uint16_t MeshBuilder::Vertex(P3 p, double u, double v) {
  mesh.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
  // Mapping entries run parallel to the vertices, so mapped must keep its value while the mesh
  // grows.
  if (mapped) mesh.mapping.push_back({static_cast<float>(u), static_cast<float>(v)});
  return static_cast<std::uint16_t>(mesh.vertices.size() - 1);
}

void MeshBuilder::Face(std::uint16_t a, std::uint16_t b, std::uint16_t c) { mesh.faces.push_back({a, b, c}); }

void MeshBuilder::Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  Face(a, b, c);
  Face(a, c, d);
}

void AddGrid(MeshBuilder& b, int nu, int nv, bool closeU, const std::function<GridPoint(int i, int j)>& f,
             const std::function<bool(int i, int j)>& keepCell) {
  const int columns = closeU ? nu : nu + 1;
  // The same cell can be asked about repeatedly, for its corners and again for its faces, so
  // keepCell must answer the same each time.
  auto kept = [&](int i, int j) { return !keepCell || keepCell(i, j); };
  auto used = [&](int i, int j) {
    // A vertex is used when any of the up to four cells around it is kept.
    for (int di = -1; di <= 0; ++di)
      for (int dj = -1; dj <= 0; ++dj) {
        int ci = i + di, cj = j + dj;
        // Left of column 0 lies cell -1, which wraps to nu - 1 here; on an open sheet the next
        // line drops it.
        if (closeU) ci = (ci + nu) % nu;
        if (ci < 0 || ci >= nu || cj < 0 || cj >= nv) continue;
        if (kept(ci, cj)) return true;
      }
    return false;
  };
  // -1 marks a skipped vertex. It is never looked up, because a kept cell makes all four of its
  // corners used.
  std::vector<int> index(static_cast<std::size_t>(columns * (nv + 1)), -1);
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i < columns; ++i) {
      if (!used(i, j)) continue;
      GridPoint g = f(i, j);
      index[static_cast<std::size_t>(j * columns + i)] = b.Vertex(g.p, g.u, g.v);
    }
  auto at = [&](int i, int j) {
    if (closeU) i %= nu;
    return static_cast<std::uint16_t>(index[static_cast<std::size_t>(j * columns + i)]);
  };
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      if (kept(i, j)) b.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
}

void AddLathe(MeshBuilder& b, P3 base, int segments, const std::vector<ProfilePoint>& profile, int tiles, double lean,
              double leanAngle, const LatheMapping& uv) {
  const double turn = 2.0 * std::numbers::pi;
  // The sideways shift grows with z, so a point at height 0 stays put and each ring remains a
  // level circle.
  auto place = [&](double r, double z, double angle) {
    double x = r * std::cos(angle) + lean * z * std::cos(leanAngle);
    double y = r * std::sin(angle) + lean * z * std::sin(leanAngle);
    return base + P3{x, y, z};
  };
  // Whole mirrored tiles bring u back to 0 after a full turn, so the ring closes without a doubled
  // vertex. With 2 tiles and 16 segments, u is 0 at i = 0, 1 at i = 4 and 0 again at i = 8.
  auto u = [&](int i) { return Mirror(2.0 * tiles * i / segments); };
  auto vertex = [&](double r, double z, double angle, double around, double v) {
    P3 p = place(r, z, angle);
    if (!uv) return b.Vertex(p, around, v);
    auto [pu, pv] = uv(around, v, p - base);
    return b.Vertex(p, pu, pv);
  };
  const int n = static_cast<int>(profile.size());
  std::vector<std::vector<std::uint16_t>> ring(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const ProfilePoint& q = profile[static_cast<std::size_t>(k)];
    // The test is exact: a radius that is merely tiny gets a full ring, so callers pass a literal
    // 0 for a pole.
    if (q.r == 0.0 && (k == 0 || k == n - 1)) {
      // The vertex is made once and its index repeated, which lets the face loop treat a pole like
      // any other ring.
      ring[static_cast<std::size_t>(k)].assign(static_cast<std::size_t>(segments), vertex(0, q.z, 0, 0.5, q.v));
      continue;
    }
    for (int i = 0; i < segments; ++i)
      ring[static_cast<std::size_t>(k)].push_back(vertex(q.r, q.z, turn * i / segments, u(i), q.v));
  }
  for (int k = 0; k + 1 < n; ++k) {
    const auto& lo = ring[static_cast<std::size_t>(k)];
    const auto& hi = ring[static_cast<std::size_t>(k + 1)];
    for (int i = 0; i < segments; ++i) {
      std::size_t a = static_cast<std::size_t>(i), c = static_cast<std::size_t>((i + 1) % segments);
      // Equal neighbouring indices reveal a pole, where a quad would include a triangle without
      // area.
      if (lo[a] == lo[c])
        b.Face(lo[a], hi[c], hi[a]);  // fan from a pole below
      else if (hi[a] == hi[c])
        b.Face(lo[a], lo[c], hi[a]);  // fan to a pole above
      else
        b.Quad(lo[a], lo[c], hi[c], hi[a]);
    }
  }
}

namespace {

constexpr std::size_t Steps = 200;  // dense points per segment of a SmoothPath

// Runs from p1 at s = 0 to p2 at s = 1; p0 and p3 only shape the tangents, so adjoining segments
// meet smoothly.
P3 CatmullRom(P3 p0, P3 p1, P3 p2, P3 p3, double s) {
  double s2 = s * s, s3 = s2 * s;
  return (p1 * 2.0 + (p2 - p0) * s + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * s2 +
          (p1 * 3.0 - p0 - p2 * 3.0 + p3) * s3) *
         0.5;
}

}  // namespace

SmoothPath::SmoothPath(std::vector<P3> w) {
  const std::size_t n = w.size();
  // The end waypoints stand in for their missing neighbours. At least one waypoint is needed.
  auto point = [&](std::ptrdiff_t i) { return w[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, n - 1))]; };
  for (std::size_t seg = 0; seg + 1 < n; ++seg) {
    auto i = static_cast<std::ptrdiff_t>(seg);
    for (std::size_t s = 0; s < Steps; ++s)
      dense_.push_back(CatmullRom(point(i - 1), point(i), point(i + 1), point(i + 2), double(s) / Steps));
  }
  // Each segment leaves out its end point, which the next one supplies, so only the last waypoint
  // is added here. Waypoint k thus sits at index k * Steps, which LengthTo relies on.
  dense_.push_back(w.back());
  cumulative_.push_back(0.0);
  for (std::size_t k = 1; k < dense_.size(); ++k)
    cumulative_.push_back(cumulative_.back() + Length(dense_[k] - dense_[k - 1]));
}

double SmoothPath::LengthTo(std::size_t waypoint) const {
  return cumulative_[std::min(waypoint * Steps, cumulative_.size() - 1)];
}

P3 SmoothPath::At(double s) const {
  double d = std::clamp(s, 0.0, 1.0) * cumulative_.back();
  // Finds the first length beyond d. As the table starts at 0 and d is not negative, k is at least
  // 1 and k - 1 is valid; at the full length nothing lies beyond, and the last point is returned.
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
  if (it == cumulative_.end()) return dense_.back();
  std::size_t k = static_cast<std::size_t>(it - cumulative_.begin());
  double span = cumulative_[k] - cumulative_[k - 1];
  double f = span > 0 ? (d - cumulative_[k - 1]) / span : 0.0;
  return dense_[k - 1] + (dense_[k] - dense_[k - 1]) * f;
}

std::vector<TdsKey> SampleKeys(int count, int step, const std::function<P3(int tick)>& f) {
  std::vector<TdsKey> keys;
  for (int k = 0; k < count; ++k) {
    P3 p = f(k * step);
    keys.push_back({k * step, {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}});
  }
  return keys;
}

// A running sum, one entry longer than shots: bars of 2, 1 and 4 at 96 ticks give 0, 192, 288,
// 672.
std::vector<int> ShotStarts(const std::vector<Shot>& shots, int barTicks) {
  std::vector<int> starts{0};
  for (const Shot& s : shots) starts.push_back(starts.back() + s.bars * barTicks);
  return starts;
}

ShotKeys CutShots(const std::vector<Shot>& shots, int barTicks, int rest) {
  ShotKeys k;
  auto key = [&](int tick, const Shot& s, double f) {
    k.eye.push_back({tick, ToTds(s.eyeFrom + (s.eyeTo - s.eyeFrom) * f)});
    k.target.push_back({tick, ToTds(s.targetFrom + (s.targetTo - s.targetFrom) * f)});
    k.roll.push_back({tick, {static_cast<float>(s.rollFrom + (s.rollTo - s.rollFrom) * f), 0, 0}});
  };
  const std::vector<int> starts = ShotStarts(shots, barTicks);
  const int n = static_cast<int>(shots.size());
  for (int j = 0; j < n; ++j) {
    const Shot& s = shots[static_cast<std::size_t>(j)];
    const int start = starts[static_cast<std::size_t>(j)];
    // A shot ends one tick before the next begins, keeping key ticks ascending; the last one ends
    // at rest. Its four keys need four different ticks, so end must be at least start + 3.
    const int end = j + 1 < n ? starts[static_cast<std::size_t>(j) + 1] - 1 : rest;
    // The middle segment, `span` ticks long, gets tangents of half of it plus
    // half a tick's step (the neighbouring keys are a tick outside it); a first
    // and last tick's step of 1 / (2 span + 1) of the shot's way makes the
    // speed on either side of those keys the same.
    const int span = end - start - 2;
    // For a shot from tick 0 to 191, span is 189 and step is 1/379, with keys at ticks 0, 1, 190
    // and 191.
    const double step = 1.0 / (2.0 * span + 1.0);
    key(start, s, 0.0);
    key(start + 1, s, step);
    key(end - 1, s, 1.0 - step);
    key(end, s, 1.0);
  }
  return k;
}
