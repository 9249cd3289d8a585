// The double-precision vectors and 4 x 4 matrices the mesh pipeline composes
// its transforms from. Column vectors: M transforms p as M * p.
#pragma once

struct Vec3 {
  double x;
  double y;
  double z;
};

// Row-major: entry (r, c) is m[4 * r + c]; entries 3, 7 and 11 hold the translation.
struct Matrix4 {
  double m[16];
};

// Every operation copies its inputs first, so the result may alias an input.
void ZeroMatrix(Matrix4& m);
// Leaves a vector of length exactly 0 unchanged.
void NormalizeVector(Vec3& v);
void CrossProduct(Vec3& result, Vec3 a, Vec3 b);
// Rz(angles.x) * Rx(angles.z) * Ry(angles.y): turn about Y, then X, then Z.
void EulerRotation(Matrix4& result, Vec3 angles);
void TranslationMatrix(Matrix4& result, Vec3 v);
void ScaleMatrix(Matrix4& result, Vec3 v);
// result := second * first, i.e. transform by first, then by second.
void MultiplyMatrix(Matrix4& result, Matrix4 first, Matrix4 second);
