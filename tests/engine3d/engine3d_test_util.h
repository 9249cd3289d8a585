// Shared set-up for the 3D engine tests: meshes on the heap (each is large),
// scene files written to the test's temporary folder, and the screen band the
// 3D scenes draw into.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/memory_stream.h"
#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/mesh.h"
#include "writers/byte_writer.h"
#include "writers/tds_writer.h"

inline std::string TempFile(const std::string& name) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string unique = std::string(info->test_suite_name()) + "_" + info->name() + "_" + name;
  for (char& c : unique)
    if (c == '/') c = '_';
  return ::testing::TempDir() + unique;
}

inline std::string WriteBytes(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  std::string path = TempFile(name);
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return path;
}

inline std::string WriteScene(const TdsScene& scene, const std::string& name = "scene.3ds") {
  return WriteBytes(WriteTds(scene), name);
}

inline std::vector<Mesh> MeshStore(std::size_t count) { return std::vector<Mesh>(count); }

// The letterbox band every 3D scene draws in.
inline void UseSceneBand() {
  ScreenWidth = 640;
  ScreenHeight = 360;
}

inline void LookAt(Vec3 eye, Vec3 target, double roll = 0.0) {
  Camera.eye = eye;
  Camera.target = target;
  Camera.roll = roll;
  CameraUpdate(Camera);
}

inline void SetBox(Mesh& mesh, Point3i lo, Point3i hi) {
  for (int i = 0; i < 8; ++i)
    mesh.boxCorners[i] = {(i & 2) ? hi.x : lo.x, (i & 4) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z};
}
