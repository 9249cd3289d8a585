// Signed distances (negative inside, in pixels) for shapes and lettering, and
// the styling made from them: anti-aliased fill, outline, glow, bevel light.
#pragma once
#include "art/canvas.h"
#include "art/noise.h"

namespace art {

// Distances from a point (px, py) to simple shapes.
float SdCircle(float px, float py, float cx, float cy, float radius);
// Box centred on (cx, cy) with half sizes hx, hy and corner radius (0: sharp).
float SdBox(float px, float py, float cx, float cy, float hx, float hy, float corner = 0.0f);
// Capsule: the segment from a to b, thickened by radius.
float SdSegment(float px, float py, float ax, float ay, float bx, float by, float radius);
// Ellipse with half axes rx, ry (a close approximation, exact on the axes).
float SdEllipse(float px, float py, float cx, float cy, float rx, float ry);
// Union that rounds the joint over about k pixels.
float SmoothMin(float a, float b, float k);

// Coverage of a pixel at distance d: 1 inside, 0 outside, a one-pixel ramp between.
float FillCoverage(float d);
// A band of halfWidth pixels around the edge, anti-aliased.
float OutlineCoverage(float d, float halfWidth);
// Outer glow: 1 at the edge, exp(-d / radius) outside, exactly 0 beyond reach.
// The curve is lowered so it meets 0 smoothly at reach (no step where it ends).
float Glow(float d, float radius, float reach);

// Signed distance field of a coverage mask (0 to 1, inside where at least 0.5),
// exact Euclidean distances between pixel centres, edge pixels from their coverage.
Field SignedDistance(const Field& coverage);

struct Light {
  float x = -0.5f, y = -0.6f, z = 0.62f;  // towards the light; upper left by default
  float shininess = 24.0f;
};

struct BevelShade {
  float height = 0;    // 0 at the edge to 1 at width pixels inside
  float diffuse = 0;   // n . l, 0 to 1 (flat top: l.z)
  float specular = 0;  // Blinn highlight, 0 to 1
};

// The lit bevel of a shape whose distance field is d, at a pixel: the inside is
// raised over width pixels with a rounded profile and lit as a surface. Smooth d
// a little first (Blur radius 1) for clean highlights.
BevelShade Bevel(const Field& d, int x, int y, float width, const Light& light = {});

}  // namespace art
