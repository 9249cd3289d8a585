/*
 * Turns mesh geometry into what the drawing needs: normals once per mesh, then for each call of
 * TransformMesh view depths, screen points, view normals and shades. The matrices are composed in
 * double precision and converted to integers with 12 fraction bits; from there on the vertex work
 * is 32-bit arithmetic that wraps, so that the plain loop and the sixteen-lane one agree bit for
 * bit. ComputeMeshNormals has to run first, since the lighting reads its vertex normals, and the
 * global Camera's matrix must be up to date. Billboards branch off before the box test and the
 * lighting.
 */
#include "engine3d/transform.h"

#include <algorithm>
#include <cmath>

#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/transform_x86.h"
#include "platform/cpu_choice.h"
#include "platform/fixed_point.h"

namespace {

FixedMatrix ToFixed(const Matrix4& d) {
  FixedMatrix f;
  // Each entry is scaled by 4096 and cut toward zero, so 0.5 becomes 2048; the translation entries
  // carry the same scale as the rotation ones.
  for (int i = 0; i < 16; ++i) f.m[i] = TruncToInt32(d.m[i] * FixedOne);
  return f;
}

inline Point3i Apply(const FixedMatrix& x, const Point3i& p) {
  std::int32_t out[3];
  for (int r = 0; r < 3; ++r) {
    const std::int32_t* row = x.m + 4 * r;
    // row[3] is added without a multiply because it already has the scale of the products. The sum
    // wraps rather than overflows.
    std::int32_t sum =
        WrapAdd(WrapAdd(WrapMul(row[0], p.x), WrapMul(row[1], p.y)), WrapAdd(WrapMul(row[2], p.z), row[3]));
    // A division, not a shift: it cuts toward zero, so -4095 gives 0 where a shift would give -1.
    // DividePow2 in the wide kernel copies exactly this.
    out[r] = sum / FixedOne;
  }
  return {out[0], out[1], out[2]};
}

std::int32_t Project(std::int32_t v, std::int32_t z, std::int32_t centre) {
  // Callers pass only z above 0. With v = 100 and z = 200 the offset from the centre is 51200 /
  // 200 = 256 pixels.
  return WrapAdd(WrapDiv(WrapMul(v, FocalFactor), z), centre);
}

void TransformBillboards(Mesh& mesh, const FixedMatrix& mi, std::int32_t cx, std::int32_t cy) {
  // Four corner entries per vertex must fit in projected.
  std::int32_t n = std::clamp(mesh.vertexCount, 0, BillboardVertexCapacity);
  for (std::int32_t i = 0; i < n; ++i) {
    Point3i v = Apply(mi, mesh.vertices[i]);
    // The corners lie in four runs of n entries, so corner k of vertex i is at k * n + i; n is the
    // clamped count, which a reader of projected must use too.
    ProjectedPoint* corner[4] = {&mesh.projected[i], &mesh.projected[n + i], &mesh.projected[2 * n + i],
                                 &mesh.projected[3 * n + i]};
    // The depth goes to all four corners even behind the eye, where the screen points keep their
    // old values; a depth of 0 or less marks them as not to be used.
    for (ProjectedPoint* p : corner) p->z = v.z;
    if (v.z <= 0) continue;
    // The side shrinks with depth: 100 pixels at z = 1000, and 0 once z exceeds BillboardSize.
    std::int32_t d = BillboardSize / v.z;
    std::int32_t x = WrapSub(Project(v.x, v.z, cx), d / 2);
    // Screen y grows downward, so corners 0 and 1 are the bottom edge, and 2 and 3, d higher, the
    // top one.
    std::int32_t y = WrapAdd(Project(v.y, v.z, cy), d / 2);
    corner[0]->sx = x;
    corner[0]->sy = y;
    corner[1]->sx = WrapAdd(x, d);
    corner[1]->sy = y;
    corner[2]->sx = x;
    corner[2]->sy = WrapSub(y, d);
    corner[3]->sx = WrapAdd(x, d);
    corner[3]->sy = WrapSub(y, d);
  }
}

// True when all eight corners lie behind the eye, or all beyond one screen
// edge, or all beyond the far distance.
bool BoxOutOfView(const Mesh& mesh, const FixedMatrix& mi, std::int32_t cx, std::int32_t cy) {
  int behind = 0, left = 0, right = 0, above = 0, below = 0, far = 0;
  for (const Point3i& corner : mesh.boxCorners) {
    Point3i v = Apply(mi, corner);
    // A corner behind the eye has no usable projection and counts for this test alone. A box that
    // straddles the eye therefore reaches eight in no count and is kept.
    if (v.z <= 0) {
      behind += 1;
      continue;
    }
    std::int32_t sx = Project(v.x, v.z, cx);
    std::int32_t sy = Project(v.y, v.z, cy);
    if (sx < 0) left += 1;
    if (sx >= ScreenWidth) right += 1;
    if (sy < 0) above += 1;
    if (sy >= ScreenHeight) below += 1;
    if (v.z > FarDistance) far += 1;
  }
  // All eight corners must fail the same test: four off the left and four off the right may still
  // span the screen.
  return behind == 8 || left == 8 || right == 8 || above == 8 || below == 8 || far == 8;
}

std::int32_t Dot(const Point3i& a, const Point3i& b) {
  return WrapAdd(WrapAdd(WrapMul(a.x, b.x), WrapMul(a.y, b.y)), WrapMul(a.z, b.z));
}

// One vertex of the loop in TransformMesh: its view position always, and where
// it lies in front of the eye its screen point and view normal, and where it
// is not at the light its shade.
void TransformVertex(Mesh& mesh, std::int32_t i, const FixedMatrix& mi, const FixedMatrix& ni, const Point3i& lv,
                     std::int32_t cx, std::int32_t cy) {
  Point3i v = Apply(mi, mesh.vertices[i]);
  ProjectedPoint& p = mesh.projected[i];
  p.z = v.z;
  // Screen point, view normal and shade stay as an earlier call left them, so p.z must be looked
  // at before any of them.
  if (v.z <= 0) return;
  p.sx = Project(v.x, v.z, cx);
  p.sy = Project(v.y, v.z, cy);
  Point3i& normal = mesh.viewNormals[i];
  normal = Apply(ni, mesh.vertexNormals[i]);
  // From the light to the vertex; the shade falls with the distance.
  Point3i d = {WrapSub(v.x, lv.x), WrapSub(v.y, lv.y), WrapSub(v.z, lv.z)};
  std::int32_t s = Dot(d, d);
  // Keeps a squared distance of zero out of the division below; the vertex keeps its former shade.
  if (s == 0) return;
  std::int32_t t = WrapDiv(WrapMul(Dot(normal, d), LightScale), s);
  // d points away from the light, so a normal facing the light gives a negative t, and the negated
  // intensity turns that into added brightness. Normal (0, 0, -127), d (0, 0, 100) and intensity
  // 50 give t = -6502400 / 10000 = -650, then 32500 / 512 = 63 above the ambient level. A normal
  // facing away darkens below it, hence the clamp at both ends.
  std::int32_t level = WrapAdd(WrapMul(WrapSub(0, LightIntensity), t) / LightScale, AmbientLevel);
  mesh.shade[i] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
}

// Every vertex of the mesh, one at a time.
void TransformVerticesPlain(Mesh& mesh, const FixedMatrix& mi, const FixedMatrix& ni, const Point3i& lv,
                            std::int32_t cx, std::int32_t cy) {
  for (std::int32_t i = 0; i < mesh.vertexCount; ++i) TransformVertex(mesh, i, mi, ni, lv, cx, cy);
}

#if defined(VYR_X86)
// Sixteen at a time, the rest one at a time.
void TransformVerticesWide(Mesh& mesh, const FixedMatrix& mi, const FixedMatrix& ni, const Point3i& lv, std::int32_t cx,
                           std::int32_t cy) {
  std::int32_t i = 0;
  // Only full blocks go to the kernel, which reads and writes sixteen entries regardless: of 40
  // vertices it takes 32, and the loop below the last 8.
  for (; i + VertexLanes <= mesh.vertexCount; i += VertexLanes) TransformSixteen(mesh, i, mi, ni, lv, cx, cy);
  for (; i < mesh.vertexCount; ++i) TransformVertex(mesh, i, mi, ni, lv, cx, cy);
}
#endif

// Both candidates must give identical results, so a change to TransformVertex has to be made in
// TransformSixteen as well.
CpuChoice<void(Mesh&, const FixedMatrix&, const FixedMatrix&, const Point3i&, std::int32_t, std::int32_t)>
    VerticesChoice([]([[maybe_unused]] const CpuFeatures& f) {
#if defined(VYR_X86)
      if (f.lanes512) return TransformVerticesWide;
#endif
      return TransformVerticesPlain;
    });

}  // namespace

void ComputeMeshNormals(Mesh& mesh) {
  for (std::int32_t i = 0; i < mesh.faceCount; ++i) {
    const MeshFace& f = mesh.faces[i];
    const Point3i& a = mesh.vertices[f.a];
    const Point3i& b = mesh.vertices[f.b];
    const Point3i& c = mesh.vertices[f.c];
    // Subtracting as doubles keeps far-apart vertices from overflowing an integer difference.
    Vec3 u = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    Vec3 w = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    Vec3 n;
    CrossProduct(n, u, w);
    // Not normalised: the length is twice the triangle's area, so large faces weigh more in the
    // vertex averages below.
    mesh.faceNormals[i] = {RoundToInt32(n.x), RoundToInt32(n.y), RoundToInt32(n.z)};
  }
  double sum[MeshVertexCapacity][3] = {};
  std::int32_t count[MeshVertexCapacity] = {};
  for (std::int32_t i = 0; i < mesh.faceCount; ++i) {
    const MeshFace& f = mesh.faces[i];
    const Point3i& n = mesh.faceNormals[i];
    // A face that names a vertex twice still counts once for it.
    const std::uint16_t corners[3] = {f.a, f.b, f.c};
    for (int k = 0; k < 3; ++k) {
      std::uint16_t v = corners[k];
      if ((k >= 1 && v == corners[0]) || (k == 2 && v == corners[1])) continue;
      sum[v][0] += n.x;
      sum[v][1] += n.y;
      sum[v][2] += n.z;
      count[v] += 1;
    }
  }
  for (std::int32_t v = 0; v < mesh.vertexCount; ++v) {
    // A vertex that no face names keeps whatever normal it had.
    if (count[v] == 0) continue;
    Vec3 average = {sum[v][0] / count[v], sum[v][1] / count[v], sum[v][2] / count[v]};
    double length = std::sqrt(average.x * average.x + average.y * average.y + average.z * average.z);
    // Faces that cancel each other out have no direction to scale, and the division below would be
    // by zero.
    if (length == 0.0) {
      mesh.vertexNormals[v] = {0, 0, 0};
      continue;
    }
    mesh.vertexNormals[v] = {RoundToInt32(average.x / length * VertexNormalLength),
                             RoundToInt32(average.y / length * VertexNormalLength),
                             RoundToInt32(average.z / length * VertexNormalLength)};
  }
}

void TransformMesh(Mesh& mesh, Vec3 scale, Vec3 angles, Vec3 position) {
  const std::int32_t cx = ScreenWidth / 2;
  const std::int32_t cy = ScreenHeight / 2;

  Matrix4 scaling, rotation, translation, m, n, l;
  ScaleMatrix(scaling, scale);
  EulerRotation(rotation, angles);
  // The eye is subtracted here because Camera.matrix only rotates.
  TranslationMatrix(translation, Vec3{position.x - Camera.eye.x, position.y - Camera.eye.y, position.z - Camera.eye.z});
  MultiplyMatrix(m, scaling, rotation);
  MultiplyMatrix(m, m, translation);
  MultiplyMatrix(m, m, Camera.matrix);
  // Normals take the rotations without scale or translation, which keeps their length near 127.
  MultiplyMatrix(n, rotation, Camera.matrix);
  TranslationMatrix(translation, Vec3{-Camera.eye.x, -Camera.eye.y, -Camera.eye.z});
  // The light is already in world units, so it skips the object's placement and gets a matrix of
  // its own.
  MultiplyMatrix(l, translation, Camera.matrix);
  const FixedMatrix mi = ToFixed(m), ni = ToFixed(n), li = ToFixed(l);

  if (mesh.mode == FillMode::Billboard) {
    TransformBillboards(mesh, mi, cx, cy);
    return;
  }

  const Point3i lv = Apply(li, LightPosition);
  if (mesh.cullByBox && BoxOutOfView(mesh, mi, cx, cy)) {
    // The per-vertex results are left from an earlier call, so a mesh with visible false must not
    // be drawn from them.
    mesh.visible = false;
    return;
  }
  mesh.visible = true;

  VerticesChoice(mesh, mi, ni, lv, cx, cy);
}
