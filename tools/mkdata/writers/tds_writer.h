// Writes 3D Studio scene files: triangle meshes with mapping coordinates,
// cameras, omni lights and a keyframer with position and roll tracks. Keys
// carry no per-key spline parameters (key flags 0), as the show's loader wants.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TdsVec {
  float x, y, z;
};

struct TdsFace {
  std::uint16_t a, b, c;  // counter-clockwise seen from outside
};

struct TdsMap {
  float u, v;
};

struct TdsMesh {
  std::string name;
  std::vector<TdsVec> vertices;
  std::vector<TdsFace> faces;
  std::vector<TdsMap> mapping;  // by vertex; none written when empty
};

struct TdsCamera {
  std::string name;
  TdsVec eye;
  TdsVec target;
  float roll = 0.0f;  // degrees
  float lens = 35.0f;
};

struct TdsLight {
  std::string name;
  TdsVec position;
};

enum class TdsNodeKind { Object, Camera, Target, Light };

struct TdsKey {
  std::int32_t frame;
  TdsVec value;  // roll keys use x
};

struct TdsNode {
  TdsNodeKind kind;
  std::string name;  // the object, camera or light it animates
  std::vector<TdsKey> position;
  std::vector<TdsKey> roll;  // camera nodes only
};

struct TdsScene {
  std::vector<TdsMesh> meshes;
  std::vector<TdsCamera> cameras;
  std::vector<TdsLight> lights;
  std::vector<TdsNode> nodes;  // no keyframer chunk when empty
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 100;
  // Puts the keyframer ahead of the editor chunk (readers that scan forward
  // from the editor never see it).
  bool keyframerFirst = false;
};

// Empty when a mesh has more than 65535 vertices, faces or mapping
// coordinates, or the scene more than 65535 nodes: the format counts in 16 bits.
std::vector<std::uint8_t> WriteTds(const TdsScene& scene);
