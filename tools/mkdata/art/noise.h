// Deterministic noise for the generated art: an integer hash of our own (no
// library random source, no clock), lattice value and gradient noise, fBm,
// ridged noise, domain warping and Worley cells. Coordinates are in lattice
// units: scale them by the feature size you want.
#pragma once
#include <cstdint>

namespace art {

struct Vec2 {
  float x = 0, y = 0;
};

// A well-mixed 32-bit hash; the same input gives the same output everywhere.
std::uint32_t Hash(std::uint32_t x);
// Hash of a lattice point and a seed.
std::uint32_t Hash2(std::int32_t x, std::int32_t y, std::uint32_t seed);
// The hash mapped to [0, 1).
float HashUnit(std::int32_t x, std::int32_t y, std::uint32_t seed);

// A period of 0 means none; otherwise the lattice repeats every period units
// along that axis, for textures that tile.
struct Period {
  std::int32_t x = 0, y = 0;
};

// Value noise, about -1 to 1.
float ValueNoise(float x, float y, std::uint32_t seed, Period period = {});
// Gradient (Perlin style) noise, about -1 to 1, 0 at every lattice point.
float GradientNoise(float x, float y, std::uint32_t seed, Period period = {});

struct FbmShape {
  int octaves = 5;
  float lacunarity = 2.0f;  // frequency step per octave
  float gain = 0.5f;        // amplitude step per octave
};

// Sum of gradient-noise octaves, normalised to about -1 to 1. Each octave is
// rotated a little so lattice directions do not line up.
float Fbm(float x, float y, std::uint32_t seed, FbmShape shape = {});
// The same without rotation, repeating every period units (lacunarity must be 2):
// for textures that tile. The period of octave i is period x 2^i.
float TileableFbm(float x, float y, std::uint32_t seed, Period period, FbmShape shape = {});
// Ridged multifractal: sharp crests where the noise crosses 0; 0 to 1.
float Ridged(float x, float y, std::uint32_t seed, FbmShape shape = {});
// Domain warp: the point moved by two fBm fields, strength lattice units at most
// (about). Feed the result to any other noise for marbled, flowing shapes.
Vec2 DomainWarp(float x, float y, std::uint32_t seed, float strength, FbmShape shape = {});

// Worley (cellular) noise: one jittered feature point per lattice cell.
struct WorleyCell {
  float f1 = 0;          // distance to the nearest point
  float f2 = 0;          // distance to the second nearest (f2 - f1 draws cracks)
  std::uint32_t id = 0;  // hash of the nearest point's cell: a per-cell random value
  Vec2 nearest;          // the nearest point itself
};
WorleyCell Worley(float x, float y, std::uint32_t seed, Period period = {});

}  // namespace art
