// Vector and matrix arithmetic, and the camera's matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine3d/camera.h"
#include "engine3d/vec_math.h"

namespace {

// Checks the vector and matrix helpers and the camera matrix built from them. Matrices are 16
// numbers in row order applied to column vectors, with the translation in entries 3, 7 and 11, and
// this helper applies one that way. Looking sets eye, target and roll before CameraUpdate, because
// the matrix is derived from them. Entries are compared exactly where the arithmetic gives whole
// numbers, and within a small tolerance where sines and cosines enter.
Vec3 Transform(const Matrix4& m, Vec3 p) {
  return {m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z + m.m[3], m.m[4] * p.x + m.m[5] * p.y + m.m[6] * p.z + m.m[7],
          m.m[8] * p.x + m.m[9] * p.y + m.m[10] * p.z + m.m[11]};
}

CameraRecord Looking(Vec3 eye, Vec3 target, double roll) {
  CameraRecord cam;
  cam.eye = eye;
  cam.target = target;
  cam.roll = roll;
  CameraUpdate(cam);
  return cam;
}

// Compares in row order and stops at the end of the list, so a shorter list would leave the later
// entries unchecked.
void ExpectRows(const Matrix4& m, std::initializer_list<double> expected) {
  int i = 0;
  for (double e : expected) {
    EXPECT_EQ(m.m[i], e) << "entry " << i;
    ++i;
  }
}

TEST(VectorMath, NormalizeScalesToUnitLengthAndLeavesZeroAlone) {
  // The length is 5, giving 3 / 5 and -4 / 5.
  Vec3 v = {3.0, 0.0, -4.0};
  NormalizeVector(v);
  EXPECT_DOUBLE_EQ(v.x, 0.6);
  EXPECT_DOUBLE_EQ(v.z, -0.8);
  Vec3 zero = {0.0, 0.0, 0.0};
  // Dividing by a length of zero would give NaN, so a zero vector has to come back unchanged.
  NormalizeVector(zero);
  EXPECT_EQ(zero.x, 0.0);
  EXPECT_EQ(zero.y, 0.0);
  EXPECT_EQ(zero.z, 0.0);
}

TEST(VectorMath, CrossProductIsRightHandedAndMayAliasItsInput) {
  Vec3 a = {1.0, 0.0, 0.0};
  // The result overwrites the first operand. If x were stored before z is computed, z would be 0 *
  // 1 - 0 * 0 = 0 instead of 1.
  CrossProduct(a, a, Vec3{0.0, 1.0, 0.0});
  EXPECT_EQ(a.x, 0.0);
  EXPECT_EQ(a.y, 0.0);
  EXPECT_EQ(a.z, 1.0);
  Vec3 r;
  CrossProduct(r, Vec3{2.0, 3.0, 4.0}, Vec3{5.0, 6.0, 7.0});
  EXPECT_EQ(r.x, -3.0);
  EXPECT_EQ(r.y, 6.0);
  EXPECT_EQ(r.z, -3.0);
}

// Translation then scale: the scale applies to the translation too.
TEST(VectorMath, MultiplyMatrixAppliesFirstThenSecond) {
  Matrix4 t, s, ts, st;
  TranslationMatrix(t, Vec3{1.0, 2.0, 3.0});
  ScaleMatrix(s, Vec3{2.0, 3.0, 4.0});
  // The translation (1, 2, 3) is scaled to (2, 6, 12). In the opposite order below it stays (1, 2,
  // 3).
  MultiplyMatrix(ts, t, s);
  ExpectRows(ts, {2, 0, 0, 2, 0, 3, 0, 6, 0, 0, 4, 12, 0, 0, 0, 1});
  MultiplyMatrix(st, s, t);
  ExpectRows(st, {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1});
  // The result may be one of the inputs.
  MultiplyMatrix(t, t, s);
  ExpectRows(t, {2, 0, 0, 2, 0, 3, 0, 6, 0, 0, 4, 12, 0, 0, 0, 1});
}

TEST(VectorMath, EulerRotationTurnsAboutYThenXThenZ) {
  const double quarter = std::acos(0.0);
  struct Case {
    // The components of angles are not in axis order: x turns about Z, y about Y and z about X.
    Vec3 angles, point, expected;
  } cases[] = {
      {{quarter, 0, 0}, {1, 0, 0}, {0, 1, 0}},        // about Z
      {{0, 0, quarter}, {0, 1, 0}, {0, 0, 1}},        // about X
      {{0, quarter, 0}, {0, 0, 1}, {1, 0, 0}},        // about Y
      {{0, quarter, quarter}, {0, 0, 1}, {1, 0, 0}},  // Y first: X then turns (1, 0, 0) onto itself
      {{quarter, 0, quarter}, {0, 1, 0}, {0, 0, 1}},  // X first: Z then leaves (0, 0, 1)
      {{quarter, quarter, 0}, {0, 0, 1}, {0, 1, 0}},  // Y first, then Z
  };
  for (const Case& c : cases) {
    Matrix4 m;
    EulerRotation(m, c.angles);
    Vec3 p = Transform(m, c.point);
    // The cosine of a quarter turn is not exactly zero in floating point, hence the tolerance.
    EXPECT_NEAR(p.x, c.expected.x, 1e-12);
    EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    EXPECT_NEAR(p.z, c.expected.z, 1e-12);
    EXPECT_EQ(m.m[3], 0.0);
    EXPECT_EQ(m.m[15], 1.0);
  }
}

TEST(VectorMath, EulerRotationEqualsProductOfAxisRotations) {
  std::mt19937 rng(7);
  // The range goes past a full turn both ways, and the fixed seed makes a failure repeatable.
  std::uniform_real_distribution<double> angle(-7.0, 7.0);
  for (int n = 0; n < 50; ++n) {
    Vec3 a = {angle(rng), angle(rng), angle(rng)};
    Matrix4 rz, rx, ry, product, m;
    ZeroMatrix(rz);
    ZeroMatrix(rx);
    ZeroMatrix(ry);
    rz.m[0] = std::cos(a.x), rz.m[1] = -std::sin(a.x), rz.m[4] = std::sin(a.x), rz.m[5] = std::cos(a.x);
    rz.m[10] = rz.m[15] = 1;
    rx.m[5] = std::cos(a.z), rx.m[6] = -std::sin(a.z), rx.m[9] = std::sin(a.z), rx.m[10] = std::cos(a.z);
    rx.m[0] = rx.m[15] = 1;
    ry.m[0] = std::cos(a.y), ry.m[2] = std::sin(a.y), ry.m[8] = -std::sin(a.y), ry.m[10] = std::cos(a.y);
    ry.m[5] = ry.m[15] = 1;
    // The factors follow the order of the turns, Y, X, then Z. The next line writes into its own
    // input, which MultiplyMatrix has to allow.
    MultiplyMatrix(product, ry, rx);
    MultiplyMatrix(product, product, rz);
    EulerRotation(m, a);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], product.m[i], 1e-12) << i;
  }
}

TEST(Camera, LookAlongYGivesRightDownForwardRows) {
  CameraRecord cam = Looking({0, 0, 0}, {0, 1, 0}, 0);
  ExpectRows(cam.matrix, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
  // The point lies 10 ahead and 5 above the eye. Screen y grows downwards, so above becomes -5,
  // and the distance ahead becomes z.
  Vec3 v = Transform(cam.matrix, Vec3{0, 10, 5});
  EXPECT_EQ(v.x, 0.0);
  EXPECT_EQ(v.y, -5.0);
  EXPECT_EQ(v.z, 10.0);
}

TEST(Camera, MatrixHoldsNoTranslation) {
  // The eye is away from the origin, so a translation hidden in the matrix would show. Callers
  // must subtract the eye themselves.
  CameraRecord cam = Looking({100, -300, 50}, {-20, 40, 70}, 33);
  EXPECT_EQ(cam.matrix.m[3], 0.0);
  EXPECT_EQ(cam.matrix.m[7], 0.0);
  EXPECT_EQ(cam.matrix.m[11], 0.0);
  EXPECT_EQ(cam.matrix.m[12], 0.0);
  EXPECT_EQ(cam.matrix.m[13], 0.0);
  EXPECT_EQ(cam.matrix.m[14], 0.0);
  EXPECT_EQ(cam.matrix.m[15], 1.0);
  // Rows stay orthonormal under the roll.
  for (int r = 0; r < 3; ++r) {
    const double* row = cam.matrix.m + 4 * r;
    EXPECT_NEAR(row[0] * row[0] + row[1] * row[1] + row[2] * row[2], 1.0, 1e-12);
  }
}

// 90 degrees is 1.57 radians here, not pi / 2: the x axis keeps a trace of
// cos(1.57) = 0.000796...
TEST(Camera, RollUsesPiAsThreePointOneFour) {
  CameraRecord cam = Looking({0, 0, 0}, {0, 1, 0}, 90);
  // The first row is cos a * r + sin a * u, with r = (1, 0, 0) and u = (0, 0, -1) from the
  // unrolled view. A true quarter turn would leave about 6e-17 here, far outside the tolerance.
  EXPECT_NEAR(cam.matrix.m[0], 0.00079632671073326, 1e-15);   // cos a * r.x
  EXPECT_NEAR(cam.matrix.m[2], -0.99999968293183461, 1e-15);  // sin a * u.z
  EXPECT_NEAR(cam.matrix.m[4], -0.99999968293183461, 1e-15);  // -sin a * r.x
  EXPECT_NEAR(cam.matrix.m[6], -0.00079632671073326, 1e-15);  // cos a * u.z
  EXPECT_EQ(cam.matrix.m[9], 1.0);                            // forward untouched
}

TEST(Camera, DegenerateViewsGiveZeroRows) {
  CameraRecord cam;
  // The reset view looks straight along z, where no sideways direction can be derived, so the
  // first two rows are zero and just the forward row remains.
  CameraReset(cam);
  EXPECT_EQ(cam.eye.z, 0.0);
  EXPECT_EQ(cam.target.z, 1.0);
  EXPECT_EQ(cam.roll, 0.0);
  ExpectRows(cam.matrix, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  // With eye and target equal there is no forward direction either. The rows become zero rather
  // than NaN.
  ExpectRows(Looking({5, 5, 5}, {5, 5, 5}, 0).matrix, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
}

}  // namespace
