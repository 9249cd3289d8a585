// The look-at camera: eye, target and roll, and the world-to-view rotation
// built from them (view x right, y down, z forward).
#pragma once
#include "engine3d/vec_math.h"

struct Camera {
  Vec3 eye;
  Vec3 target;
  double roll;     // degrees, about the viewing direction
  Matrix4 matrix;  // rotation only: the pipeline subtracts the eye itself
};

// The one camera shares its name with its record, so code outside this header
// names the record type through this alias.
using CameraRecord = Camera;
extern CameraRecord Camera;

// eye (0, 0, 0), target (0, 0, 1), roll 0, then CameraUpdate.
void CameraReset(CameraRecord& cam);
void CameraUpdate(CameraRecord& cam);
