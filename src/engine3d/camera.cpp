/*
 * Turns the camera's eye, target and roll into the rotation that TransformMesh applies, so
 * CameraUpdate has to run after a change to them and before the meshes are transformed.
 */
#include "engine3d/camera.h"

#include <cmath>

CameraRecord Camera;

void CameraReset(CameraRecord& cam) {
  cam.eye = {0.0, 0.0, 0.0};
  cam.target = {0.0, 0.0, 1.0};
  cam.roll = 0.0;
  CameraUpdate(cam);
}

void CameraUpdate(CameraRecord& cam) {
  Matrix4& m = cam.matrix;
  ZeroMatrix(m);
  Vec3 f = {cam.target.x - cam.eye.x, cam.target.y - cam.eye.y, cam.target.z - cam.eye.z};
  NormalizeVector(f);
  Vec3 r, u;
  // World z is up: looking along +y gives r = (1, 0, 0) and u = (0, 0, -1), which makes view y
  // point down.
  CrossProduct(r, f, Vec3{0.0, 0.0, 1.0});
  NormalizeVector(r);
  CrossProduct(u, f, r);
  NormalizeVector(u);
  m.m[0] = r.x;
  m.m[1] = r.y;
  m.m[2] = r.z;
  m.m[4] = u.x;
  m.m[5] = u.y;
  m.m[6] = u.z;
  m.m[8] = f.x;
  m.m[9] = f.y;
  m.m[10] = f.z;
  m.m[15] = 1.0;
  // The roll was authored with pi taken as 3.14; keep it so paths look as made.
  double a = cam.roll * 3.14 / 180.0;
  Matrix4 roll;
  ZeroMatrix(roll);
  roll.m[0] = std::cos(a);
  roll.m[1] = std::sin(a);
  roll.m[4] = -std::sin(a);
  roll.m[5] = std::cos(a);
  roll.m[10] = 1.0;
  roll.m[15] = 1.0;
  MultiplyMatrix(m, m, roll);
}
