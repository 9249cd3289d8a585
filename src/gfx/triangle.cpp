#include "gfx/triangle.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "display/display.h"
#include "gfx/span.h"
#include "gfx/span_fill.h"
#include "gfx/triangle_rows.h"
#include "platform/cpu_choice.h"
#include "platform/fixed_point.h"

namespace {

EdgeSide EdgeA, EdgeB;

struct Vertex {
  std::int32_t x, y, u, v, c;
};

// 8.8 fixed point of a whole value; wraps as the 32-bit registers did.
std::int32_t Fixed(std::int32_t whole) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 8); }

// Triangles this many pixels across or more are left out: below it every
// 8.8 value of the walk stays inside 32 bits.
constexpr std::int64_t MaxExtent = std::int64_t{1} << 22;

std::int32_t Whole(std::int32_t fixed) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(fixed) >> 8); }

// Four rows of an edge at once: row k of a step holds start + k x step, the
// same wrapping sums the row-by-row walk makes. Edges are short and of every
// length, so the last step writes up to three rows past the edge rather than
// end on a mispredicted branch; those rows belong to the next edge of the
// side, which rewrites them, or lie below the triangle, where no row is read.
constexpr std::int32_t RowsPerStep = 4;
using RowLanes = std::uint32_t __attribute__((vector_size(16)));
using SignedRowLanes = std::int32_t __attribute__((vector_size(16)));

struct EdgeValues {
  std::int32_t x, u, v, c;
};

// Rows first to last of an edge, one at a time.
template <Carried What>
void WalkRowsPlain(EdgeSide& side, std::int32_t first, std::int32_t last, EdgeValues at, EdgeValues step) {
  constexpr bool texture = What != Carried::None, light = What == Carried::TextureAndLight;
  std::int32_t x = at.x, u = at.u, v = at.v, c = at.c;
  for (std::int32_t y = first; y <= last; ++y) {
    side.x[y] = x / 256;  // toward zero
    if constexpr (texture) side.u[y] = Whole(u), side.v[y] = Whole(v);
    if constexpr (light) side.c[y] = Whole(c);
    x = WrapAdd(x, step.x), u = WrapAdd(u, step.u), v = WrapAdd(v, step.v), c = WrapAdd(c, step.c);
  }
}

// In 128-bit generic vectors, which every target the show is built for has;
// one at a time where the last step would run past the tables.
template <Carried What>
void WalkRowsByFour(EdgeSide& side, std::int32_t first, std::int32_t last, EdgeValues at, EdgeValues step) {
  if (last + RowsPerStep > EdgeRows) return WalkRowsPlain<What>(side, first, last, at, step);
  constexpr bool texture = What != Carried::None, light = What == Carried::TextureAndLight;
  const auto lanes = [](std::int32_t start, std::int32_t d) {
    const auto s = static_cast<std::uint32_t>(start), k = static_cast<std::uint32_t>(d);
    return RowLanes{s, s + k, s + 2 * k, s + 3 * k};
  };
  const auto spread = [](std::int32_t d) {
    const auto k = static_cast<std::uint32_t>(d) * RowsPerStep;
    return RowLanes{k, k, k, k};
  };
  RowLanes x = lanes(at.x, step.x), u = lanes(at.u, step.u), v = lanes(at.v, step.v), c = lanes(at.c, step.c);
  const RowLanes dx = spread(step.x), du = spread(step.u), dv = spread(step.v), dc = spread(step.c);
  for (std::int32_t y = first; y <= last; y += RowsPerStep) {
    // x / 256 toward zero: negative values are raised by 255 before the shift.
    const RowLanes bias = reinterpret_cast<RowLanes>(reinterpret_cast<SignedRowLanes>(x) >> 31) & 255;
    const SignedRowLanes whole = reinterpret_cast<SignedRowLanes>(x + bias) >> 8;
    std::memcpy(side.x + y, &whole, sizeof whole);
    if constexpr (texture) {
      const RowLanes wu = u >> 8, wv = v >> 8;
      std::memcpy(side.u + y, &wu, sizeof wu);
      std::memcpy(side.v + y, &wv, sizeof wv);
      u += du, v += dv;
    }
    if constexpr (light) {
      const RowLanes wc = c >> 8;
      std::memcpy(side.c + y, &wc, sizeof wc);
      c += dc;
    }
    x += dx;
  }
}

// ByFour: four rows at a step (with 128-bit lanes).
template <Carried What, bool ByFour>
void WalkEdge(EdgeSide& side, const Vertex& a, const Vertex& b) {
  std::int32_t last = b.y;
  if (b.y >= ScreenHeight) {
    if (a.y >= ScreenHeight) return;
    last = ScreenHeight - 1;
  }
  std::int32_t x = 0, u = 0, v = 0, c = 0, dx = 0, du = 0, dv = 0, dc = 0;
  if (a.y != b.y) {
    x = Fixed(a.x), u = Fixed(a.u), v = Fixed(a.v), c = Fixed(a.c);
    std::int32_t dy = WrapSub(b.y, a.y);
    dx = WrapDiv(Fixed(WrapSub(b.x, a.x)), dy);
    du = WrapDiv(Fixed(WrapSub(b.u, a.u)), dy);
    dv = WrapDiv(Fixed(WrapSub(b.v, a.v)), dy);
    dc = WrapDiv(Fixed(WrapSub(b.c, a.c)), dy);
  }
  std::int32_t first = a.y;
  if (a.y < 0) {
    if (b.y < 0) return;
    // As if the rows above the screen had been walked.
    const std::int32_t hidden = WrapSub(0, a.y);
    x = WrapAdd(x, WrapMul(dx, hidden)), u = WrapAdd(u, WrapMul(du, hidden));
    v = WrapAdd(v, WrapMul(dv, hidden)), c = WrapAdd(c, WrapMul(dc, hidden));
    first = 0;
  }
  if (a.y == b.y) {
    side.x[a.y] = a.x, side.u[a.y] = a.u, side.v[a.y] = a.v, side.c[a.y] = a.c;
    return;
  }
  if constexpr (ByFour)
    WalkRowsByFour<What>(side, first, last, {x, u, v, c}, {dx, du, dv, dc});
  else
    WalkRowsPlain<What>(side, first, last, {x, u, v, c}, {dx, du, dv, dc});
}

// The edges of the triangle into the tables; Carried as the fill reads them.
template <FillMode Fill>
constexpr Carried CarriedBy = Fill == FillMode::Flat         ? Carried::None
                              : Fill == FillMode::LitTexture ? Carried::TextureAndLight
                                                             : Carried::Texture;

template <FillMode Fill, bool ByFour>
void WalkEdges(const Vertex (&p)[3]) {
  WalkEdge<CarriedBy<Fill>, ByFour>(EdgeA, p[0], p[1]);
  WalkEdge<CarriedBy<Fill>, ByFour>(EdgeA, p[1], p[2]);
  WalkEdge<CarriedBy<Fill>, ByFour>(EdgeB, p[0], p[2]);
}

// Each row set up and filled in turn.
template <FillMode Fill, bool ByFour>
void DrawRowsPlain(std::uint16_t* dst, const TextureSet& tex, const Vertex (&p)[3], std::uint32_t level) {
  constexpr bool textured = Fill != FillMode::Flat;
  constexpr Carried what = CarriedBy<Fill>;
  WalkEdges<Fill, ByFour>(p);
  const std::int32_t top = std::max(p[0].y, 0);
  const std::int32_t bottom = std::min(p[2].y, ScreenHeight - 1);
  for (std::int32_t y = top; y <= bottom; ++y) {
    std::int32_t xa = EdgeA.x[y], xb = EdgeB.x[y];
    if (xa == xb) continue;
    // Only the values the fill carries are read, and only their steps worked out.
    std::int32_t ua = 0, va = 0, ca = 0, ub = 0, vb = 0, cb = 0;
    if constexpr (textured) ua = EdgeA.u[y], va = EdgeA.v[y], ub = EdgeB.u[y], vb = EdgeB.v[y];
    if constexpr (what == Carried::TextureAndLight) ca = EdgeA.c[y], cb = EdgeB.c[y];
    if (xa > xb) {
      std::swap(xa, xb), std::swap(ua, ub), std::swap(va, vb), std::swap(ca, cb);
    }
    const std::int32_t width = xb - xa;
    SpanStart s{Fixed(ua), Fixed(va), Fixed(ca), 0, 0, 0};
    if constexpr (textured) s.du = SpanStep(Fixed(ub - ua), width), s.dv = SpanStep(Fixed(vb - va), width);
    if constexpr (what == Carried::TextureAndLight) s.dc = SpanStep(Fixed(cb - ca), width);
    if (xa < 0) {
      if (xb < 0) continue;
      s.u = WrapAdd(s.u, WrapMul(s.du, -xa)), s.v = WrapAdd(s.v, WrapMul(s.dv, -xa));
      s.c = WrapAdd(s.c, WrapMul(s.dc, -xa));
      xa = 0;
    }
    if (xb >= ScreenWidth) {
      if (xa >= ScreenWidth) continue;
      xb = ScreenWidth;
    }
    if (xa == xb) continue;
    span_fill::FillSpanAs<Fill, true>(dst + y * ScreenWidth + xa, xb - xa, tex, level, s);
  }
}

#if defined(VYR_X86)
// Sixteen rows set up at once in 512-bit registers, then filled.
template <FillMode Fill, bool ByFour>
void DrawRowsWide(std::uint16_t* dst, const TextureSet& tex, const Vertex (&p)[3], std::uint32_t level) {
  WalkEdges<Fill, ByFour>(p);
  const std::int32_t top = std::max(p[0].y, 0);
  const std::int32_t bottom = std::min(p[2].y, ScreenHeight - 1);
  RowSpans r;
  for (std::int32_t y = top; y <= bottom; y += RowsPerSetUp) {
    const std::int32_t rows = std::min(bottom - y + 1, RowsPerSetUp);
    SetUpRows512<CarriedBy<Fill>>(r, EdgeA, EdgeB, y, rows);
    for (std::int32_t k = 0; k < rows; ++k) {
      if (r.count[k] == 0) continue;
      span_fill::FillSpanAs<Fill, true>(dst + (y + k) * ScreenWidth + r.start[k], r.count[k], tex, level, r.span[k]);
    }
  }
}
#endif

// The rows of each fill mode, chosen once: edges walked four rows at a step with
// 128-bit lanes, rows set up sixteen at once with 512-bit ones.
template <FillMode Fill>
CpuChoice<void(std::uint16_t*, const TextureSet&, const Vertex (&)[3], std::uint32_t)> DrawRows(
    []([[maybe_unused]] const CpuFeatures& f) {
#if defined(VYR_X86)
      if (f.lanes512) return f.lanes128 ? DrawRowsWide<Fill, true> : DrawRowsWide<Fill, false>;
#endif
      return f.lanes128 ? DrawRowsPlain<Fill, true> : DrawRowsPlain<Fill, false>;
    });

}  // namespace

void DrawTriangle(std::uint16_t* dst, const TextureSet& tex, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                  std::int32_t y2, std::int32_t x3, std::int32_t y3, std::int32_t tu1, std::int32_t tv1,
                  std::int32_t tu2, std::int32_t tv2, std::int32_t tu3, std::int32_t tv3, std::int32_t c1,
                  std::int32_t c2, std::int32_t c3, FillMode mode) {
  const TextureSet t = tex;
  // A face just in front of the eye can project far outside the screen. Such a
  // triangle is left out before anything is read; one wholly off the screen
  // draws nothing anyway.
  const auto [minX, maxX] = std::minmax({std::int64_t{x1}, std::int64_t{x2}, std::int64_t{x3}});
  const auto [minY, maxY] = std::minmax({std::int64_t{y1}, std::int64_t{y2}, std::int64_t{y3}});
  if (maxX - minX >= MaxExtent || maxY - minY >= MaxExtent) return;
  if (maxX < 0 || minX >= ScreenWidth || maxY < 0 || minY >= ScreenHeight) return;
  Vertex p[3] = {{x1, y1, tu1, tv1, c1}, {x2, y2, tu2, tv2, c2}, {x3, y3, tu3, tv3, c3}};
  if (p[0].y > p[1].y) std::swap(p[0], p[1]);
  if (p[1].y > p[2].y) std::swap(p[1], p[2]);
  if (p[0].y > p[1].y) std::swap(p[0], p[1]);

  FillMode fill = mode;
  const std::int32_t lightSum = WrapAdd(WrapAdd(c1, c2), c3);
  if ((mode == FillMode::ShadedTexture || mode == FillMode::LitTexture) && lightSum <= 3) fill = FillMode::Flat;
  const std::uint32_t level = static_cast<std::uint32_t>(lightSum / 3);
  switch (fill) {
    case FillMode::Texture: return DrawRows<FillMode::Texture>(dst, t, p, level);
    case FillMode::ShadedTexture: return DrawRows<FillMode::ShadedTexture>(dst, t, p, level);
    case FillMode::LitTexture: return DrawRows<FillMode::LitTexture>(dst, t, p, level);
    case FillMode::Additive:
    case FillMode::Billboard: return DrawRows<FillMode::Additive>(dst, t, p, level);
    case FillMode::Flat: return DrawRows<FillMode::Flat>(dst, t, p, level);
    default: return;
  }
}
