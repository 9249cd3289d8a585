#include "engine3d/spline.h"

#include <algorithm>

void SplineInit(SplineTrack& track, double tension, std::int32_t capacity) {
  track.tension = tension;
  track.capacity = std::min(capacity, SplineKeyCapacity);
  track.count = 0;
}

void SplineAddKey(SplineTrack& track, std::int32_t time, double x, double y, double z) {
  if (track.count >= track.capacity) return;
  SplineKey& key = track.keys[track.count];
  key.time = time;
  key.position = {x, y, z};
  track.count += 1;
}

void SplineComputeTangents(SplineTrack& track) {
  std::int32_t n = track.count;
  if (n <= 0) return;
  double k = track.tension;
  for (std::int32_t i = 1; i < n - 1; ++i) {
    const Vec3& before = track.keys[i - 1].position;
    const Vec3& after = track.keys[i + 1].position;
    track.keys[i].tangent = {k * (after.x - before.x), k * (after.y - before.y), k * (after.z - before.z)};
  }
  track.keys[0].tangent = {0.0, 0.0, 0.0};
  track.keys[n - 1].tangent = {0.0, 0.0, 0.0};
}

void SplineEvaluate(const SplineTrack& track, std::int32_t time, double& x, double& y, double& z) {
  for (std::int32_t i = 0; i + 1 < track.count; ++i) {
    const SplineKey& a = track.keys[i];
    const SplineKey& b = track.keys[i + 1];
    if (!(a.time <= time && time < b.time)) continue;
    // Widened so that keys far apart in time cannot overflow the difference.
    double s = static_cast<double>(std::int64_t{time} - a.time) / static_cast<double>(std::int64_t{b.time} - a.time);
    double s2 = s * s;
    double s3 = s * s2;
    // The start weight h1 = 1 - h2 is folded into the difference of the keys: the
    // same curve in exact arithmetic, but a held key (equal ends, zero tangents)
    // gives its value exactly, where a·h1 + a·h2 could fall short of it by an ulp
    // and a truncating caller would drop a whole unit (100 % drawn at 99 %).
    double h2 = -2.0 * s3 + 3.0 * s2;
    double h3 = s3 - 2.0 * s2 + s;
    double h4 = s3 - s2;
    x = a.position.x + (b.position.x - a.position.x) * h2 + a.tangent.x * h3 + b.tangent.x * h4;
    y = a.position.y + (b.position.y - a.position.y) * h2 + a.tangent.y * h3 + b.tangent.y * h4;
    z = a.position.z + (b.position.z - a.position.z) * h2 + a.tangent.z * h3 + b.tangent.z * h4;
    return;
  }
}
