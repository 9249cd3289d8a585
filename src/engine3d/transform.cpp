/*
 * Carries a mesh from model space to the screen: TransformMesh combines scaling, rotation,
 * position and camera into one matrix, converts it to fixed point and works out view depths,
 * screen points, normals and shades. Billboards get four screen corners per vertex instead, and a
 * mesh whose box is out of view is left once its visible flag is cleared. ComputeMeshNormals
 * supplies the vertex normals and has to run before shading. The 512-bit path and the scalar path
 * must agree to the bit, so a change in one belongs in the other.
 */
#include "engine3d/transform.h"

#include <algorithm>
#include <cmath>

#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "platform/fixed_point.h"
#include "platform/lanes.h"
#include "platform/lanes_divide.h"

#if defined(VYR_X86)
#include <immintrin.h>
#endif

namespace {

// Keeps the cosine term in integers: t is 512 x cos / distance.
constexpr std::int32_t LightScale = 512;

struct FixedMatrix {
  std::int32_t m[16];
};

FixedMatrix ToFixed(const Matrix4& d) {
  FixedMatrix f;
  for (int i = 0; i < 16; ++i) f.m[i] = TruncToInt32(d.m[i] * FixedOne);
  return f;
}

// Multiplies by the upper three rows, with the translation in each row's fourth entry; the bottom
// row is not needed for a point. Products wrap: with an entry of 4096 (1.0) a coordinate has to
// stay below 524288 in size.
inline Point3i Apply(const FixedMatrix& x, const Point3i& p) {
  std::int32_t out[3];
  for (int r = 0; r < 3; ++r) {
    const std::int32_t* row = x.m + 4 * r;
    std::int32_t sum =
        WrapAdd(WrapAdd(WrapMul(row[0], p.x), WrapMul(row[1], p.y)), WrapAdd(WrapMul(row[2], p.z), row[3]));
    // Division truncates toward zero, so -1 gives 0 where a plain shift would give -1; DividePow2
    // copies this.
    out[r] = sum / FixedOne;
  }
  return {out[0], out[1], out[2]};
}

// Perspective with a focal factor of 512: v = 100 at z = 400 lands 128 pixels from the centre.
// Callers make sure that z is above 0.
std::int32_t Project(std::int32_t v, std::int32_t z, std::int32_t centre) {
  return WrapAdd(WrapDiv(WrapMul(v, FocalFactor), z), centre);
}

void TransformBillboards(Mesh& mesh, const FixedMatrix& mi, std::int32_t cx, std::int32_t cy) {
  // Four corner entries per vertex must fit in projected.
  std::int32_t n = std::clamp(mesh.vertexCount, 0, BillboardVertexCapacity);
  for (std::int32_t i = 0; i < n; ++i) {
    Point3i v = Apply(mi, mesh.vertices[i]);
    // Corners lie in four runs of n: with n = 10, vertex 3 owns entries 3, 13, 23 and 33.
    ProjectedPoint* corner[4] = {&mesh.projected[i], &mesh.projected[n + i], &mesh.projected[2 * n + i],
                                 &mesh.projected[3 * n + i]};
    for (ProjectedPoint* p : corner) p->z = v.z;
    if (v.z <= 0) continue;
    std::int32_t d = BillboardSize / v.z;
    // For d = 5 the halves truncate to 2, so the square reaches from 2 left of the centre to 3
    // right of it.
    std::int32_t x = WrapSub(Project(v.x, v.z, cx), d / 2);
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
    if (v.z <= 0) {
      // Counts for no screen edge, so a box partly behind the eye can reach no total of eight and
      // stays in view.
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
  if (v.z <= 0) return;
  p.sx = Project(v.x, v.z, cx);
  p.sy = Project(v.y, v.z, cy);
  Point3i& normal = mesh.viewNormals[i];
  normal = Apply(ni, mesh.vertexNormals[i]);
  // From the light to the vertex; the shade falls with the distance.
  Point3i d = {WrapSub(v.x, lv.x), WrapSub(v.y, lv.y), WrapSub(v.z, lv.z)};
  // Squared distance to the light. At 0 the division has no meaning, so the shade of the earlier
  // pass stays.
  std::int32_t s = Dot(d, d);
  if (s == 0) return;
  // A normal facing the light gives a negative product, which the negated intensity turns into
  // more light. Normal (0, 0, -127) and d = (0, 0, 100) give -6502400 / 10000 = -650; with
  // intensity 50 that adds 32500 / 512 = 63 to the ambient level.
  std::int32_t t = WrapDiv(WrapMul(Dot(normal, d), LightScale), s);
  std::int32_t level = WrapAdd(WrapMul(WrapSub(0, LightIntensity), t) / LightScale, AmbientLevel);
  // The clamp has to precede the cast: 291 would otherwise wrap to 35.
  mesh.shade[i] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
}

#if defined(VYR_X86)
VYR_LANES512_QUIET_BEGIN

constexpr std::int32_t VertexLanes = 16;

// Lane k of component c of sixteen packed points: from the first two loads
// (element 3k + c below 32), then that or the third load.
struct Deinterleave {
  std::int32_t fromFirstTwo[VertexLanes], fromThird[VertexLanes];
};
constexpr Deinterleave MakeDeinterleave(std::int32_t c) {
  Deinterleave d{};
  for (std::int32_t k = 0; k < VertexLanes; ++k) {
    const std::int32_t at = 3 * k + c;
    // For c = 0, lane 10 takes element 30 from the first two loads. Lane 11 needs element 33, so
    // it holds a placeholder at first and then takes index 17, the third load's element 1.
    d.fromFirstTwo[k] = at < 32 ? at : 0;
    d.fromThird[k] = at < 32 ? k : VertexLanes + at - 32;
  }
  return d;
}
constexpr Deinterleave Components[3] = {MakeDeinterleave(0), MakeDeinterleave(1), MakeDeinterleave(2)};

struct PointLanes {
  __m512i x, y, z;
};

VYR_LANES512_TARGET inline __m512i Component(__m512i a, __m512i b, __m512i c, const Deinterleave& d) {
  const __m512i two = _mm512_permutex2var_epi32(a, _mm512_loadu_si512(d.fromFirstTwo), b);
  return _mm512_permutex2var_epi32(two, _mm512_loadu_si512(d.fromThird), c);
}

// Reads 192 bytes, so sixteen points have to exist from p on; the assertion rules out padding that
// would shift the components.
VYR_LANES512_TARGET inline PointLanes LoadPoints(const Point3i* p) {
  static_assert(sizeof(Point3i) == 3 * sizeof(std::int32_t));
  const __m512i a = _mm512_loadu_si512(p), b = _mm512_loadu_si512(reinterpret_cast<const char*>(p) + 64),
                c = _mm512_loadu_si512(reinterpret_cast<const char*>(p) + 128);
  return {Component(a, b, c, Components[0]), Component(a, b, c, Components[1]), Component(a, b, c, Components[2])};
}

// x / 2^bits, truncating toward zero as the division does.
template <int Bits>
VYR_LANES512_TARGET inline __m512i DividePow2(__m512i x) {
  // The bias is 2^bits - 1 for negative lanes and 0 for the others. With 12 bits, -1 becomes 4094
  // and shifts to 0, while -4097 becomes -2 and shifts to -1.
  const __m512i bias = _mm512_srli_epi32(_mm512_srai_epi32(x, 31), 32 - Bits);
  return _mm512_srai_epi32(_mm512_add_epi32(x, bias), Bits);
}
static_assert(FixedOne == 1 << 12 && LightScale == 1 << 9);

VYR_LANES512_TARGET inline __m512i Dot3(__m512i ax, __m512i ay, __m512i az, __m512i bx, __m512i by, __m512i bz) {
  return _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(ax, bx), _mm512_mullo_epi32(ay, by)),
                          _mm512_mullo_epi32(az, bz));
}

VYR_LANES512_TARGET inline PointLanes ApplyLanes(const FixedMatrix& x, const PointLanes& p) {
  __m512i out[3];
  for (int r = 0; r < 3; ++r) {
    const std::int32_t* row = x.m + 4 * r;
    const __m512i sum = _mm512_add_epi32(
        Dot3(_mm512_set1_epi32(row[0]), _mm512_set1_epi32(row[1]), _mm512_set1_epi32(row[2]), p.x, p.y, p.z),
        _mm512_set1_epi32(row[3]));
    out[r] = DividePow2<12>(sum);
  }
  return {out[0], out[1], out[2]};
}

// Sixteen vertices from first on, as TransformVertex would do them one by one.
// The lanes work out every value; the stores then follow TransformVertex's
// conditions, so that what it leaves alone stays as it was.
VYR_LANES512_TARGET void TransformSixteen(Mesh& mesh, std::int32_t first, const FixedMatrix& mi, const FixedMatrix& ni,
                                          const Point3i& lv, std::int32_t cx, std::int32_t cy) {
  const PointLanes v = ApplyLanes(mi, LoadPoints(mesh.vertices + first));
  const PointLanes n = ApplyLanes(ni, LoadPoints(mesh.vertexNormals + first));
  // Lanes at or behind the eye divide by a harmless 1; their results are not stored.
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i z = _mm512_mask_blend_epi32(_mm512_cmpgt_epi32_mask(v.z, _mm512_setzero_si512()), one, v.z);
  const __m512i sx = _mm512_add_epi32(QuotientLanes(_mm512_slli_epi32(v.x, 9), z), _mm512_set1_epi32(cx));
  const __m512i sy = _mm512_add_epi32(QuotientLanes(_mm512_slli_epi32(v.y, 9), z), _mm512_set1_epi32(cy));
  static_assert(FocalFactor == 1 << 9);
  const __m512i dx = _mm512_sub_epi32(v.x, _mm512_set1_epi32(lv.x)),
                dy = _mm512_sub_epi32(v.y, _mm512_set1_epi32(lv.y)),
                dz = _mm512_sub_epi32(v.z, _mm512_set1_epi32(lv.z));
  const __m512i s = Dot3(dx, dy, dz, dx, dy, dz);
  const __m512i lit = _mm512_slli_epi32(Dot3(n.x, n.y, n.z, dx, dy, dz), 9);
  // A sum of three squares is never -1 modulo 2^32, but were it so, the
  // quotient is the wrapped negation, as WrapDiv gives it.
  const __mmask16 minusOne = _mm512_cmpeq_epi32_mask(s, _mm512_set1_epi32(-1));
  // Lanes where s is 0 or -1 divide by 1 instead: the first are not stored, and the second take
  // the negated numerator.
  const __mmask16 plain = _mm512_knot(_mm512_kor(minusOne, _mm512_cmpeq_epi32_mask(s, _mm512_setzero_si512())));
  const __m512i t = _mm512_mask_blend_epi32(minusOne, QuotientLanes(lit, _mm512_mask_blend_epi32(plain, one, s)),
                                            _mm512_sub_epi32(_mm512_setzero_si512(), lit));
  const __m512i level =
      _mm512_add_epi32(DividePow2<9>(_mm512_mullo_epi32(_mm512_set1_epi32(WrapSub(0, LightIntensity)), t)),
                       _mm512_set1_epi32(AmbientLevel));
  const __m512i shade = _mm512_max_epi32(_mm512_min_epi32(level, _mm512_set1_epi32(255)), _mm512_setzero_si512());

  alignas(64) std::int32_t lanes[8][VertexLanes];
  // Row 6 holds s as computed, not the replaced divisor, so the zero test below still sees a
  // vertex at the light.
  const __m512i all[8] = {v.z, sx, sy, n.x, n.y, n.z, s, shade};
  for (int k = 0; k < 8; ++k) _mm512_store_si512(lanes[k], all[k]);
  for (std::int32_t k = 0; k < VertexLanes; ++k) {
    ProjectedPoint& p = mesh.projected[first + k];
    p.z = lanes[0][k];
    if (lanes[0][k] <= 0) continue;
    p.sx = lanes[1][k];
    p.sy = lanes[2][k];
    mesh.viewNormals[first + k] = {lanes[3][k], lanes[4][k], lanes[5][k]};
    if (lanes[6][k] == 0) continue;
    mesh.shade[first + k] = static_cast<std::uint8_t>(lanes[7][k]);
  }
}

VYR_LANES512_QUIET_END
#endif
}  // namespace

void ComputeMeshNormals(Mesh& mesh) {
  for (std::int32_t i = 0; i < mesh.faceCount; ++i) {
    const MeshFace& f = mesh.faces[i];
    // The indices have to lie below vertexCount; Load3DS drops faces that break this.
    const Point3i& a = mesh.vertices[f.a];
    const Point3i& b = mesh.vertices[f.b];
    const Point3i& c = mesh.vertices[f.c];
    Vec3 u = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    Vec3 w = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    Vec3 n;
    CrossProduct(n, u, w);
    // Not normalised: its length is twice the face's area, so large faces weigh more in the vertex
    // average.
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
    // A vertex that belongs to no face keeps the normal it had.
    if (count[v] == 0) continue;
    Vec3 average = {sum[v][0] / count[v], sum[v][1] / count[v], sum[v][2] / count[v]};
    double length = std::sqrt(average.x * average.x + average.y * average.y + average.z * average.z);
    // Opposite faces can cancel out; the zero normal avoids a division by zero and gives such a
    // vertex the ambient level.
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
  TranslationMatrix(translation, Vec3{position.x - Camera.eye.x, position.y - Camera.eye.y, position.z - Camera.eye.z});
  MultiplyMatrix(m, scaling, rotation);
  MultiplyMatrix(m, m, translation);
  MultiplyMatrix(m, m, Camera.matrix);
  // Normals take the rotations alone: position must not move them, and scale would change their
  // length.
  MultiplyMatrix(n, rotation, Camera.matrix);
  TranslationMatrix(translation, Vec3{-Camera.eye.x, -Camera.eye.y, -Camera.eye.z});
  MultiplyMatrix(l, translation, Camera.matrix);
  const FixedMatrix mi = ToFixed(m), ni = ToFixed(n), li = ToFixed(l);

  if (mesh.mode == FillMode::Billboard) {
    // Leaves before the light and box steps, so shade and visible keep their values.
    TransformBillboards(mesh, mi, cx, cy);
    return;
  }

  const Point3i lv = Apply(li, LightPosition);
  if (mesh.cullByBox && BoxOutOfView(mesh, mi, cx, cy)) {
    // The projected points stay from an earlier pass; BuildDrawList skips the mesh by this flag.
    mesh.visible = false;
    return;
  }
  mesh.visible = true;

  std::int32_t i = 0;
#if defined(VYR_X86)
  // Blocks stop short of vertexCount: of 40 vertices, 32 go through two blocks and the last eight
  // through the scalar loop.
  if (Cpu.lanes512)
    for (; i + VertexLanes <= mesh.vertexCount; i += VertexLanes) TransformSixteen(mesh, i, mi, ni, lv, cx, cy);
#endif
  for (; i < mesh.vertexCount; ++i) TransformVertex(mesh, i, mi, ni, lv, cx, cy);
}
