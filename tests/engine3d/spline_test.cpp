// The spline tracks: keys met exactly, the tangents, held keys and the track's capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine3d/spline.h"

namespace {

static_assert(std::is_trivially_copyable_v<SplineTrack>, "scenes copy tracks byte for byte");

// Put into the outputs before evaluating; no curve in these tests reaches it, so finding it again
// means nothing was written.
constexpr double Untouched = -12345.0;

struct Sample {
  bool written;
  double x, y, z;
};

// Whether anything was written is judged by x alone.
Sample At(const SplineTrack& track, std::int32_t t) {
  double x = Untouched, y = Untouched, z = Untouched;
  SplineEvaluate(track, t, x, y, z);
  return {x != Untouched, x, y, z};
}

// Keys must be given in order of time. Since y is 2 * x and z is -x, one number per key exercises
// all three components with different values.
SplineTrack Track(std::initializer_list<std::pair<std::int32_t, double>> keys, std::int32_t capacity = 51) {
  SplineTrack track;
  // Fills the record with junk, so a field or tangent that the spline functions forget to set does
  // not pass as a zero.
  std::memset(&track, 0x5A, sizeof track);
  SplineInit(track, 0.5, capacity);
  for (auto [time, x] : keys) SplineAddKey(track, time, x, 2 * x, -x);
  SplineComputeTangents(track);
  return track;
}

// The weight of a segment's end value for s from 0 to 1. It rises from 0 to 1 with zero slope at
// both ends and is 0.5 half way.
double H2(double s) { return -2 * s * s * s + 3 * s * s; }

// Both keys are ends and have zero tangents, and the first value is 0, so the curve is just the
// last value times H2(s).
TEST(Spline, TwoKeysEaseFromFirstToLast) {
  SplineTrack track = Track({{0, 0.0}, {199, 255.0}});
  Sample start = At(track, 0);
  ASSERT_TRUE(start.written);
  EXPECT_EQ(start.x, 0.0);
  Sample mid = At(track, 99);
  ASSERT_TRUE(mid.written);
  EXPECT_DOUBLE_EQ(mid.x, 255.0 * H2(99.0 / 199.0));
  EXPECT_DOUBLE_EQ(mid.y, 510.0 * H2(99.0 / 199.0));
  EXPECT_DOUBLE_EQ(mid.z, -255.0 * H2(99.0 / 199.0));
  EXPECT_FALSE(At(track, 199).written);  // the last key's time is outside every segment
  EXPECT_FALSE(At(track, -1).written);
  EXPECT_FALSE(At(track, 5000).written);
}

// At a key's own time s is 0 and the other three weights vanish, so the match is exact. The times
// include a negative one and a segment of a single tick.
TEST(Spline, PassesExactlyThroughEveryKeyButTheLast) {
  SplineTrack track = Track({{-20, 3.25}, {0, -7.5}, {13, 100.0}, {14, 0.125}, {90, 42.0}});
  for (int i = 0; i + 1 < track.count; ++i) {
    Sample s = At(track, track.keys[i].time);
    ASSERT_TRUE(s.written) << i;
    EXPECT_EQ(s.x, track.keys[i].position.x) << i;
    EXPECT_EQ(s.y, track.keys[i].position.y) << i;
    EXPECT_EQ(s.z, track.keys[i].position.z) << i;
  }
}

TEST(Spline, InnerTangentsAreHalfTheNeighbourDifferenceEndsAreZero) {
  SplineTrack track = Track({{0, 10.0}, {50, 99.0}, {60, 30.0}});
  // Tension times the neighbour difference, 0.5 * (30 - 10) = 10. The key's own value 99 and the
  // uneven gaps of 50 and 10 ticks play no part.
  EXPECT_EQ(track.keys[1].tangent.x, 10.0);
  EXPECT_EQ(track.keys[1].tangent.y, 20.0);
  EXPECT_EQ(track.keys[1].tangent.z, -10.0);
  for (int i : {0, 2}) {
    EXPECT_EQ(track.keys[i].tangent.x, 0.0);
    EXPECT_EQ(track.keys[i].tangent.y, 0.0);
    EXPECT_EQ(track.keys[i].tangent.z, 0.0);
  }
  // Between keys 0 and 1 the tangent of key 1 bends the curve.
  double s = 25.0 / 50.0;
  // At s = 0.5 this is 10 * 0.5 + 99 * 0.5 + 10 * (0.125 - 0.25) = 53.25.
  double expected = 10.0 * (2 * s * s * s - 3 * s * s + 1) + 99.0 * H2(s) + 10.0 * (s * s * s - s * s);
  EXPECT_DOUBLE_EQ(At(track, 25).x, expected);
}

// The two keys at time 10 span no ticks, and dividing by that length would give infinities or NaN.
// The pair must be skipped without leaving a gap in the track.
TEST(Spline, KeysAtTheSameTimeNeverFormASegment) {
  SplineTrack track = Track({{0, 0.0}, {10, 5.0}, {10, 100.0}, {20, 50.0}});
  for (std::int32_t t = 0; t < 20; ++t) {
    Sample s = At(track, t);
    ASSERT_TRUE(s.written) << t;
    EXPECT_TRUE(std::isfinite(s.x)) << t;
  }
  EXPECT_EQ(At(track, 10).x, 100.0);  // the next segment starts from the later key
  // Half way from key 2 (100, tangent (50 - 5) / 2) to key 3 (50, tangent 0).
  EXPECT_EQ(At(track, 15).x, 100 * 0.5 + 50 * 0.5 + 22.5 * 0.125);
}

// Between two equal keys whose tangents are zero the curve holds the key's value
// exactly at every tick: a value an ulp short would truncate a whole unit lower.
TEST(Spline, HeldKeyGivesItsValueExactlyAtEveryTick) {
  const double values[] = {100.0, 150.0, 200.0, 320.0, 180.0, -200.0, 0.1, 1.0e6, -0.3};
  // Most of these lengths make s a fraction that binary cannot hold exactly, which is where
  // weights that should add up to 1 may fall short.
  const std::int32_t lengths[] = {1, 7, 49, 298, 329, 1000};
  for (double v : values) {
    for (std::int32_t length : lengths) {
      // Equal neighbours on both sides make both tangents of the middle segment zero.
      SplineTrack track = Track({{0, v}, {10, v}, {10 + length, v}, {20 + length, v}});
      // Stops before 10 + length, since that tick already belongs to the next segment.
      for (std::int32_t t = 10; t < 10 + length; ++t) {
        Sample s = At(track, t);
        ASSERT_TRUE(s.written);
        ASSERT_EQ(s.x, v) << "value " << v << " length " << length << " tick " << t;
        ASSERT_EQ(s.y, 2 * v) << "value " << v << " length " << length << " tick " << t;
        ASSERT_EQ(s.z, -v) << "value " << v << " length " << length << " tick " << t;
      }
    }
  }
}

TEST(Spline, FewerThanTwoKeysWriteNothing) {
  EXPECT_FALSE(At(Track({}), 0).written);
  SplineTrack one = Track({{5, 1.0}});
  EXPECT_FALSE(At(one, 5).written);
  // The tangent is zeroed even for a lone key; otherwise the junk Track filled in would still be
  // there.
  EXPECT_EQ(one.keys[0].tangent.x, 0.0);
}

TEST(Spline, FullTrackDropsFurtherKeys) {
  SplineTrack track;
  SplineInit(track, 0.5, 13);
  for (int i = 0; i < 13; ++i) SplineAddKey(track, i * 10, i, 0, 0);
  EXPECT_EQ(track.count, 13);
  SplineTrack before;
  std::memcpy(&before, &track, sizeof track);
  SplineAddKey(track, 500, 9, 9, 9);
  // Comparing all bytes also shows that the key was not stored in the slot behind the capacity,
  // which still exists in the record.
  EXPECT_EQ(std::memcmp(&before, &track, sizeof track), 0);
}

// A capacity beyond the key storage is held to it.
TEST(Spline, CapacityIsClampedToTheKeyStorage) {
  SplineTrack track;
  SplineInit(track, 0.5, 1000);
  EXPECT_EQ(track.capacity, SplineKeyCapacity);
  for (int i = 0; i < 80; ++i) SplineAddKey(track, i, i, 0, 0);
  EXPECT_EQ(track.count, SplineKeyCapacity);
  // Each key's time equals its index, so the last slot shows that the first keys were kept and the
  // later ones dropped.
  EXPECT_EQ(track.keys[SplineKeyCapacity - 1].time, SplineKeyCapacity - 1);
}

// SplineInit empties a track by resetting the count only. Old keys stay in storage until new ones
// overwrite them.
TEST(Spline, InitKeepsKeyStorageAndTension) {
  SplineTrack track = Track({{0, 1.0}, {10, 2.0}});
  SplineInit(track, 0.25, 4);
  EXPECT_EQ(track.count, 0);
  EXPECT_EQ(track.tension, 0.25);
  EXPECT_EQ(track.keys[1].position.x, 2.0);
}

// Copying the bytes is enough to get a working track, with no further set-up of the copy.
TEST(Spline, CopiedTrackEvaluatesTheSame) {
  SplineTrack track = Track({{0, 1.0}, {30, -4.0}, {45, 8.0}});
  SplineTrack copy;
  std::memcpy(&copy, &track, sizeof track);
  for (std::int32_t t = 0; t < 45; t += 7) EXPECT_EQ(At(copy, t).x, At(track, t).x);
}

}  // namespace
