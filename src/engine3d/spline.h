// Keyed paths through 3D space sampled at integer ticks: uniform Hermite
// segments with tangents from the neighbouring keys. A track holds no pointers,
// so scenes save and restore whole tracks by copying them.
#pragma once
#include <cstdint>

#include "engine3d/vec_math.h"

constexpr std::int32_t SplineKeyCapacity = 51;

struct SplineKey {
  std::int32_t time;
  Vec3 position;
  Vec3 tangent;  // per segment parameter, from SplineComputeTangents
};

struct SplineTrack {
  std::int32_t capacity;  // at most SplineKeyCapacity
  std::int32_t count;
  SplineKey keys[SplineKeyCapacity];
  double tension;
};

// capacity is clamped to the key storage; the keys themselves are not cleared.
void SplineInit(SplineTrack& track, double tension, std::int32_t capacity);
// Keys come in ascending time; a key beyond the capacity is dropped.
void SplineAddKey(SplineTrack& track, std::int32_t time, double x, double y, double z);
void SplineComputeTangents(SplineTrack& track);
// Writes nothing when time lies outside [first key, last key).
void SplineEvaluate(const SplineTrack& track, std::int32_t time, double& x, double& y, double& z);
