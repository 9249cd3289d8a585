/*
 * Draws 16-bit pictures into a frame of ScreenWidth pixels a row, clipping each one first so that
 * the row code needs no bounds tests. Unscaled pictures go row by row to the keyed copy or keyed
 * add, which a choice by CPU features sends to a lane kernel or to the plain loop. A scaled
 * picture first gets a placement (clipped rectangle, 8.8 steps and start) that all its rows share.
 * Over an existing frame those rows are keyed; onto black they are copied whole and everything
 * around them is cleared.
 */
#include "gfx/sprite.h"

#include <cstring>

#include "display/display.h"
#include "gfx/colour_tables.h"
#include "gfx/lane_kernels.h"
#include "gfx/sprite_x86.h"
#include "platform/cpu_choice.h"

void CopyKeyedRowPlain(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    if (s[i]) d[i] = s[i];
}

void AddKeyedRowPlain(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    if (s[i]) d[i] = SaturatingAdd(s[i], d[i]);
}

namespace {

// Bytes at a step, the rest by the plain rule.
template <int Bytes>
void CopyKeyedLanes(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) {
  const std::int32_t i = LaneKernels<Bytes>::CopyKeyed(d, s, 0, n);
  CopyKeyedRowPlain(d + i, s + i, n - i);
}

using RowChoice = CpuChoice<void(std::uint16_t*, const std::uint16_t*, std::int32_t)>;
RowChoice KeyedCopyChoice([]([[maybe_unused]] const CpuFeatures& f) {
#if defined(VYR_LANES256)
  // Widest lanes first: with both flags set, the other order would settle for the narrower kernel.
  if (f.lanes256) return CopyKeyedLanes<32>;
#endif
#if defined(VYR_LANES128)
  if (f.lanes128) return CopyKeyedLanes<16>;
#endif
  return CopyKeyedRowPlain;
});
RowChoice KeyedAddChoice([]([[maybe_unused]] const CpuFeatures& f) {
#if defined(VYR_X86)
  // Needs no plain tail after it, as the kernel masks its last step to the row.
  if (f.lanes512) return AddKeyedRow512;
#endif
  return AddKeyedRowPlain;
});

}  // namespace

void CopyKeyedRow(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) { KeyedCopyChoice(d, s, n); }

void AddKeyedRow(std::uint16_t* d, const std::uint16_t* s, std::int32_t n) { KeyedAddChoice(d, s, n); }

namespace {

void DrawUnscaled(std::uint16_t* dst, std::int32_t x, std::int32_t y, const Image16& image, std::int32_t mode) {
  std::int32_t w = image.width, h = image.height;
  std::int32_t left = x - w / 2, top = y - h / 2;
  // A picture that just touches the left or top edge (left + w = 0) passes here and is caught once
  // clipping has made w or h 0.
  if (left + w < 0 || left >= ScreenWidth || top + h < 0 || top >= ScreenHeight) return;
  const std::uint16_t* src = image.pixels;
  // With top = -3 and a width of 64, src skips 192 pixels and h shrinks by 3.
  if (top < 0) {
    src += -top * image.width;
    h += top;
    top = 0;
  }
  if (top + h >= ScreenHeight) h = ScreenHeight - top;
  if (left < 0) {
    src += -left;
    w += left;
    left = 0;
  }
  if (left + w >= ScreenWidth) w = ScreenWidth - left;
  if (w <= 0 || h <= 0) return;
  std::uint16_t* out = dst + top * ScreenWidth + left;
  // The source advances by the full image width, not by w, which clipping may have reduced.
  for (std::int32_t r = 0; r < h; ++r, src += image.width, out += ScreenWidth) {
    if (mode == 2)
      CopyKeyedRow(out, src, w);
    else
      AddKeyedRow(out, src, w);
  }
}

bool PlaceScaled(std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy, const Image16& image,
                 ScaledPlacement& p) {
  std::int32_t w = image.width, h = image.height;
  std::int32_t left = x - (sx * w) / 200, right = left + (sx * w) / 100;
  std::int32_t top = y - (sy * h) / 200, bottom = top + (sy * h) / 100;
  // Rejecting empty extents here, as a scale of 0 gives, also keeps the two divisions below from
  // dividing by 0.
  if (right < 0 || left >= ScreenWidth || bottom < 0 || top >= ScreenHeight || left >= right || top >= bottom)
    return false;
  // From the unclipped size, so clipping never changes the scale.
  std::int32_t du = (w << 8) / (right - left), dv = (h << 8) / (bottom - top);
  std::int32_t uStart = 0, vStart = 0;
  if (left < 0) {
    // The hidden pixels are stepped over: left = -10 with du = 170 starts at 1700, which is column
    // 6 and fraction 164.
    uStart = -left * du;
    left = 0;
  }
  if (right > ScreenWidth) right = ScreenWidth;
  if (top < 0) {
    vStart = -top * dv;
    top = 0;
  }
  if (bottom > ScreenHeight) bottom = ScreenHeight;
  if (left >= right || top >= bottom) return false;
  p = {left, right, top, bottom, du, dv, uStart, vStart};
  return true;
}

// One scaled row: out[i] := src[column of i], or only where that is not 0.
template <bool Keyed>
void ScaledRow(std::uint16_t* out, const std::uint16_t* src, const ScaledPlacement& p) {
  const std::int32_t whole = p.du >> 8;
  const std::uint32_t fraction = static_cast<std::uint32_t>(p.du) & 255;
  const std::int32_t n = p.right - p.left;
  std::int32_t column = p.uStart >> 8;
  if (whole == 1 && fraction == 0) {
    // Unit step: the keyed copy itself.
    if (Keyed)
      CopyKeyedRow(out, src + column, n);
    else
      std::memcpy(out, src + column, static_cast<std::size_t>(n) * 2);
    return;
  }
  // Only the fraction is accumulated, and its carry adds one column: du = 640 (whole 2, fraction
  // 128) visits columns 0, 2, 5, 7.
  std::uint32_t accumulator = static_cast<std::uint32_t>(p.uStart) & 255;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!Keyed || src[column]) out[i] = src[column];
    accumulator += fraction;
    column += whole + static_cast<std::int32_t>(accumulator >> 8);
    accumulator &= 255;
  }
}

void DrawScaled(std::uint16_t* dst, std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy,
                const Image16& image) {
  ScaledPlacement p;
  if (!PlaceScaled(x, y, sx, sy, image, p)) return;
  std::int32_t v = p.vStart;
  for (std::int32_t row = p.top; row < p.bottom; ++row, v += p.dv)
    ScaledRow<true>(dst + row * ScreenWidth + p.left, image.pixels + (v >> 8) * image.width, p);
}

#if defined(VYR_X86)
// Whether the rows onto black are drawn run by run (and how), or one pixel at a
// time.
bool NoScaledRuns(const ScaledPlacement&, std::int32_t, ScaledRuns&) { return false; }
CpuChoice<bool(const ScaledPlacement&, std::int32_t, ScaledRuns&)> ScaledRunsChoice([](const CpuFeatures& f) {
  return f.lanes512 ? PlanScaledRuns : NoScaledRuns;
});
#endif

}  // namespace

// Onto black, a transparent pixel is a black one: each row is written once,
// its scaled part copied unkeyed and the rest cleared.
void DrawScaledOnBlack(std::uint16_t* dst, std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy,
                       const Image16& image) {
  const Image16 picture = image;
  ScaledPlacement p;
  // An invisible picture becomes an empty placement at the bottom, so the first memset clears the
  // whole frame and the row loop never runs.
  if (!PlaceScaled(x, y, sx, sy, picture, p)) p = {0, 0, ScreenHeight, ScreenHeight, 0, 0, 0, 0};
  const std::size_t width = static_cast<std::size_t>(ScreenWidth);
  if (p.top > 0) std::memset(dst, 0, width * static_cast<std::size_t>(p.top) * 2);
#if defined(VYR_X86)
  ScaledRuns runs;
  // Planned once before the loop, since columns do not vary by row; false sends every row through
  // ScaledRow instead.
  const bool wide = ScaledRunsChoice(p, picture.width, runs);
#endif
  std::int32_t v = p.vStart;
  for (std::int32_t row = p.top; row < p.bottom; ++row, v += p.dv) {
    std::uint16_t* out = dst + row * ScreenWidth;
    std::memset(out, 0, static_cast<std::size_t>(p.left) * 2);
    const std::uint16_t* source = picture.pixels + (v >> 8) * picture.width;
#if defined(VYR_X86)
    if (wide)
      ScaledRow512(out + p.left, source, runs, p.right - p.left);
    else
#endif
      ScaledRow<false>(out + p.left, source, p);
    std::memset(out + p.right, 0, static_cast<std::size_t>(ScreenWidth - p.right) * 2);
  }
  if (p.bottom < ScreenHeight)
    std::memset(dst + p.bottom * ScreenWidth, 0, width * static_cast<std::size_t>(ScreenHeight - p.bottom) * 2);
}

void DrawSprite(std::uint16_t* dst, std::int32_t x, std::int32_t y, std::int32_t a, std::int32_t b,
                const Image16& image, std::int32_t mode) {
  const Image16 picture = image;
  if (mode == 7)
    DrawScaled(dst, x, y, a, b, picture);
  else
    DrawUnscaled(dst, x, y, picture, mode);
}
