// The meshes' vertex transform for 512-bit registers, sixteen vertices at once.
#include "engine3d/transform_x86.h"

#include "display/display.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/transform.h"
#include "gfx/lanes_divide.h"
#include "platform/fixed_point.h"

#if defined(VYR_X86)
#include <immintrin.h>

VYR_LANES512_QUIET_BEGIN
namespace {

// Lane k of component c of sixteen packed points: from the first two loads
// (element 3k + c below 32), then that or the third load.
struct Deinterleave {
  // The first table indexes the 32 elements of loads one and two; in the second, 0 to 15 keeps the
  // lane already picked and 16 to 31 takes an element of the third load.
  std::int32_t fromFirstTwo[VertexLanes], fromThird[VertexLanes];
};
constexpr Deinterleave MakeDeinterleave(std::int32_t c) {
  Deinterleave d{};
  for (std::int32_t k = 0; k < VertexLanes; ++k) {
    const std::int32_t at = 3 * k + c;
    // For z (c = 2), lane 9 is element 29 and comes from the first two loads. Lane 10 is element
    // 32: it gets a placeholder 0 here, and 16 below, the third load's first element.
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
  // One permute can choose among two registers only, and sixteen points fill three, hence the
  // second step.
  const __m512i two = _mm512_permutex2var_epi32(a, _mm512_loadu_si512(d.fromFirstTwo), b);
  return _mm512_permutex2var_epi32(two, _mm512_loadu_si512(d.fromThird), c);
}

VYR_LANES512_TARGET inline PointLanes LoadPoints(const Point3i* p) {
  static_assert(sizeof(Point3i) == 3 * sizeof(std::int32_t));
  // The three loads cover exactly 192 bytes, p[0] to p[15], and need no alignment, so a block may
  // begin at any vertex. The assertion above rules out padding, which would shift every index in
  // the tables.
  const __m512i a = _mm512_loadu_si512(p), b = _mm512_loadu_si512(reinterpret_cast<const char*>(p) + 64),
                c = _mm512_loadu_si512(reinterpret_cast<const char*>(p) + 128);
  return {Component(a, b, c, Components[0]), Component(a, b, c, Components[1]), Component(a, b, c, Components[2])};
}

// x / 2^bits, truncating toward zero as the division does.
template <int Bits>
VYR_LANES512_TARGET inline __m512i DividePow2(__m512i x) {
  // The bias is 2^Bits - 1 for negative x and 0 otherwise. With 12 bits, -1 becomes 4094 and
  // shifts to 0, and -4097 becomes -2 and shifts to -1; a bare shift would give -1 and -2.
  const __m512i bias = _mm512_srli_epi32(_mm512_srai_epi32(x, 31), 32 - Bits);
  return _mm512_srai_epi32(_mm512_add_epi32(x, bias), Bits);
}
// The shift counts 12 and 9 are written out in this file; a change to either scale stops the build
// here instead of parting the results from the plain loop.
static_assert(FixedOne == 1 << 12 && LightScale == 1 << 9);

VYR_LANES512_TARGET inline __m512i Dot3(__m512i ax, __m512i ay, __m512i az, __m512i bx, __m512i by, __m512i bz) {
  // mullo keeps the low 32 bits of each product, so the sums wrap as WrapMul and WrapAdd do.
  return _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(ax, bx), _mm512_mullo_epi32(ay, by)),
                          _mm512_mullo_epi32(az, bz));
}

VYR_LANES512_TARGET inline PointLanes ApplyLanes(const FixedMatrix& x, const PointLanes& p) {
  __m512i out[3];
  for (int r = 0; r < 3; ++r) {
    const std::int32_t* row = x.m + 4 * r;
    // The terms are added in another order than in Apply, which makes no difference modulo 2^32.
    const __m512i sum = _mm512_add_epi32(
        Dot3(_mm512_set1_epi32(row[0]), _mm512_set1_epi32(row[1]), _mm512_set1_epi32(row[2]), p.x, p.y, p.z),
        _mm512_set1_epi32(row[3]));
    out[r] = DividePow2<12>(sum);
  }
  return {out[0], out[1], out[2]};
}

}  // namespace

VYR_LANES512_TARGET void TransformSixteen(Mesh& mesh, std::int32_t first, const FixedMatrix& mi, const FixedMatrix& ni,
                                          const Point3i& lv, std::int32_t cx, std::int32_t cy) {
  // The caller guarantees that first + 15 is still a vertex of the mesh.
  const PointLanes v = ApplyLanes(mi, LoadPoints(mesh.vertices + first));
  const PointLanes n = ApplyLanes(ni, LoadPoints(mesh.vertexNormals + first));
  // Lanes at or behind the eye divide by a harmless 1; their results are not stored.
  const __m512i one = _mm512_set1_epi32(1);
  // The mask picks v.z where it is above 0 and 1 elsewhere.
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
  // plain marks the lanes whose s can be divided by as it stands. Those with s = 0 or -1 divide by
  // 1 instead: the first are not stored, the second are replaced by the negation below.
  const __mmask16 plain = _mm512_knot(_mm512_kor(minusOne, _mm512_cmpeq_epi32_mask(s, _mm512_setzero_si512())));
  const __m512i t = _mm512_mask_blend_epi32(minusOne, QuotientLanes(lit, _mm512_mask_blend_epi32(plain, one, s)),
                                            _mm512_sub_epi32(_mm512_setzero_si512(), lit));
  const __m512i level =
      _mm512_add_epi32(DividePow2<9>(_mm512_mullo_epi32(_mm512_set1_epi32(WrapSub(0, LightIntensity)), t)),
                       _mm512_set1_epi32(AmbientLevel));
  // Clamped to 0 to 255 while still 32 bits wide, so the narrowing to a byte at the store loses
  // nothing.
  const __m512i shade = _mm512_max_epi32(_mm512_min_epi32(level, _mm512_set1_epi32(255)), _mm512_setzero_si512());

  // The aligned store below requires the 64-byte alignment.
  alignas(64) std::int32_t lanes[8][VertexLanes];
  // The loop below reads these rows by number, so the order here and the indices there must change
  // together.
  const __m512i all[8] = {v.z, sx, sy, n.x, n.y, n.z, s, shade};
  for (int k = 0; k < 8; ++k) _mm512_store_si512(lanes[k], all[k]);
  for (std::int32_t k = 0; k < VertexLanes; ++k) {
    ProjectedPoint& p = mesh.projected[first + k];
    p.z = lanes[0][k];
    // The same two exits in the same order as in TransformVertex: depth is stored for each lane,
    // point and normal only in front of the eye, shade only where s is not zero.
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
