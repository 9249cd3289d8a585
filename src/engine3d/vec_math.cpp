/*
 * Each builder writes all sixteen entries of its matrix, so a caller can pass an uninitialised
 * one, and MultiplyMatrix chains the results into a single transform. No state is kept between
 * calls.
 */
#include "engine3d/vec_math.h"

#include <cmath>

void ZeroMatrix(Matrix4& m) {
  for (double& e : m.m) e = 0.0;
}

void NormalizeVector(Vec3& v) {
  double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Dividing by a zero length would turn all three components into NaN.
  if (length == 0.0) return;
  v.x /= length;
  v.y /= length;
  v.z /= length;
}

void CrossProduct(Vec3& result, Vec3 a, Vec3 b) {
  result.x = a.y * b.z - a.z * b.y;
  result.y = a.z * b.x - a.x * b.z;
  result.z = a.x * b.y - a.y * b.x;
}

void EulerRotation(Matrix4& result, Vec3 angles) {
  double sx = std::sin(angles.x), cx = std::cos(angles.x);
  double sy = std::sin(angles.y), cy = std::cos(angles.y);
  double sz = std::sin(angles.z), cz = std::cos(angles.z);
  double* m = result.m;
  // With angles.x a quarter turn and the others 0, m[0] is 0 and m[4] is 1, so (1, 0, 0) goes to
  // (0, 1, 0).
  m[0] = cx * cy - sx * sy * sz;
  m[1] = -sx * cz;
  m[2] = cx * sy + sx * sz * cy;
  m[3] = 0.0;
  m[4] = sx * cy + cx * sy * sz;
  m[5] = cx * cz;
  m[6] = sx * sy - cx * sz * cy;
  m[7] = 0.0;
  m[8] = -sy * cz;
  m[9] = sz;
  m[10] = cy * cz;
  m[11] = 0.0;
  m[12] = 0.0;
  m[13] = 0.0;
  m[14] = 0.0;
  m[15] = 1.0;
}

void TranslationMatrix(Matrix4& result, Vec3 v) {
  ZeroMatrix(result);
  result.m[0] = result.m[5] = result.m[10] = result.m[15] = 1.0;
  result.m[3] = v.x;
  result.m[7] = v.y;
  result.m[11] = v.z;
}

void ScaleMatrix(Matrix4& result, Vec3 v) {
  ZeroMatrix(result);
  result.m[0] = v.x;
  result.m[5] = v.y;
  result.m[10] = v.z;
  result.m[15] = 1.0;
}

void MultiplyMatrix(Matrix4& result, Matrix4 first, Matrix4 second) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      // Order matters: scaling by 2 and then moving by 5 leaves m[3] at 5, while the reverse order
      // gives 10.
      for (int k = 0; k < 4; ++k) sum += second.m[4 * r + k] * first.m[4 * k + c];
      result.m[4 * r + c] = sum;
    }
}
