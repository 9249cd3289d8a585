/*
 * Text is rendered glyph by glyph into one coverage picture, turned into signed distances and
 * merged into the caller's field by taking the minimum. The rendering is done at twice the target
 * size, so lengths are scaled up on the way in and distances divided on the way out. FreeType is
 * opened and closed within each call, and no state is kept between calls. Sizing text to a width
 * uses the same renderer on a trial size and scales the result.
 */
#include "art/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "art/sdf.h"

namespace art {

namespace {

// The text's coverage at one pixel size, with the ink bounds in its pixels.
struct Ink {
  // Stays false when the font cannot be opened or the text leaves no ink, and coverage is then not
  // filled in.
  bool ok = false;
  Field coverage;
  int left = 0, top = 0, right = 0, bottom = 0;  // ink bounds, right and bottom exclusive
};

// One glyph's own copy of its bitmap; x and y place its top left corner relative to the start of
// the baseline, y downwards.
struct GlyphImage {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

// Works in two passes, because the picture's size is known only after every glyph has been placed.
Ink RenderInk(const std::string& text, float size, float tracking, float slant, int margin, const char* font) {
  Ink ink;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) {
    std::fprintf(stderr, "mkdata: FreeType did not start\n");
    return ink;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, font, 0, &face)) {
    std::fprintf(stderr, "mkdata: cannot read the font %s\n", font);
    FT_Done_FreeType(library);
    return ink;
  }
  // A width of 0 means the same as the height. The size is rounded to whole pixels, so 60.6
  // renders as 61.
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(size)));
  // The matrix is 16.16 fixed point, where 0x10000 is 1. A slant of 0.2 becomes 13107 and moves x
  // by that share of the height.
  FT_Matrix shear = {0x10000, static_cast<FT_Fixed>(std::lround(slant * 65536.0f)), 0, 0x10000};
  FT_Set_Transform(face, &shear, nullptr);

  std::vector<GlyphImage> glyphs;
  long pen = 0;  // 26.6
  FT_UInt previous = 0;
  // One byte is one character code; unsigned keeps codes from 128 up from turning negative.
  for (unsigned char ch : text) {
    FT_UInt index = FT_Get_Char_Index(face, ch);
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      if (!FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern)) pen += kern.x;
    }
    previous = index;
    // A glyph that fails to load is skipped without moving the pen.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) continue;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    GlyphImage g;
    // Drawing uses whole pixels, but the pen keeps its fraction, so the rounding does not build up
    // along the line.
    g.x = static_cast<int>(pen >> 6) + slot->bitmap_left;
    g.y = -slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    // The next load reuses FreeType's slot, so the pixels are copied. Rows are pitch bytes apart
    // there but width bytes apart here.
    g.alpha.resize(static_cast<std::size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        g.alpha[static_cast<std::size_t>(y) * g.width + x] = bm.buffer[static_cast<std::ptrdiff_t>(y) * bm.pitch + x];
    glyphs.push_back(std::move(g));
    // Tracking is converted to 1/64 pixel units: 1.5 pixels add 96.
    pen += slot->advance.x + std::lround(tracking * 64.0f);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  for (const GlyphImage& g : glyphs)
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.alpha[static_cast<std::size_t>(y) * g.width + x]) {
          left = std::min(left, g.x + x);
          right = std::max(right, g.x + x + 1);
          top = std::min(top, g.y + y);
          bottom = std::max(bottom, g.y + y + 1);
        }
  // The bounds start inverted, so text without ink, such as spaces, ends here with ok still false.
  if (right <= left) return ink;
  int ox = left - margin, oy = top - margin;
  ink.coverage = Field(right - left + 2 * margin, bottom - top + 2 * margin);
  for (const GlyphImage& g : glyphs)
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        float a = static_cast<float>(g.alpha[static_cast<std::size_t>(y) * g.width + x]) / 255.0f;
        float& c = ink.coverage.At(g.x + x - ox, g.y + y - oy);
        c = std::min(1.0f, c + a);  // overlapping letters join
      }
  ink.left = margin;
  ink.top = margin;
  ink.right = margin + right - left;
  ink.bottom = margin + bottom - top;
  ink.ok = true;
  return ink;
}

// Finer rendering than the target, so the distances carry sub-pixel detail.
constexpr int Oversample = 2;

}  // namespace

bool FontAvailable(const char* font) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) {
    std::fprintf(stderr, "mkdata: FreeType did not start\n");
    return false;
  }
  FT_Face face = nullptr;
  bool ok = FT_New_Face(library, font, 0, &face) == 0;
  if (ok)
    FT_Done_Face(face);
  else
    std::fprintf(stderr, "mkdata: cannot read the font %s (Debian package fonts-dejavu-core)\n", font);
  FT_Done_FreeType(library);
  return ok;
}

Field EmptyDistance(int width, int height) { return Field(width, height, 1e9f); }

InkBox AddText(Field& distance, const TextStyle& style) {
  InkBox box;
  // Reach is in target pixels and the margin in rendered ones: 32 gives 64 + 2 = 66.
  int margin = static_cast<int>(std::ceil(style.reach * Oversample)) + 2;
  Ink ink =
      RenderInk(style.text, style.size * Oversample, style.tracking * Oversample, style.slant, margin, style.font);
  // The field is left untouched and the box returned is all zeros.
  if (!ink.ok) return box;
  Field d = SignedDistance(ink.coverage);
  const float s = static_cast<float>(Oversample);
  float inkCx = 0.5f * static_cast<float>(ink.left + ink.right);
  float inkCy = 0.5f * static_cast<float>(ink.top + ink.bottom);
  float halfW = 0.5f * static_cast<float>(d.width) / s, halfH = 0.5f * static_cast<float>(d.height) / s;
  float offX = (inkCx - 0.5f * static_cast<float>(d.width)) / s,
        offY = (inkCy - 0.5f * static_cast<float>(d.height)) / s;
  // The rendered block's centre lands at (centre - off).
  float bx = style.centreX - offX, by = style.centreY - offY;
  int x0 = std::max(0, static_cast<int>(std::floor(bx - halfW))),
      x1 = std::min(distance.width, static_cast<int>(std::ceil(bx + halfW)));
  int y0 = std::max(0, static_cast<int>(std::floor(by - halfH))),
      y1 = std::min(distance.height, static_cast<int>(std::ceil(by + halfH)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Goes from the pixel's centre to a sample index. If the block starts at 10, pixel 10 gives
      // 0.5 * 2 - 0.5 = 0.5, halfway between samples 0 and 1.
      float sx = (static_cast<float>(x) + 0.5f - bx + halfW) * s - 0.5f;
      float sy = (static_cast<float>(y) + 0.5f - by + halfH) * s - 0.5f;
      if (sx < 0 || sy < 0 || sx > static_cast<float>(d.width - 1) || sy > static_cast<float>(d.height - 1)) continue;
      float v = d.Sample(sx, sy) / s;
      float& out = distance.At(x, y);
      out = std::min(out, v);
    }
  }
  // The box follows the requested centre and is not clipped, so it can reach beyond the field.
  box.left = style.centreX - 0.5f * static_cast<float>(ink.right - ink.left) / s;
  box.right = style.centreX + 0.5f * static_cast<float>(ink.right - ink.left) / s;
  box.top = style.centreY - 0.5f * static_cast<float>(ink.bottom - ink.top) / s;
  box.bottom = style.centreY + 0.5f * static_cast<float>(ink.bottom - ink.top) / s;
  return box;
}

float SizeForWidth(const std::string& text, float width, float tracking, float slant, const char* font) {
  constexpr float Probe = 200.0f;
  // Probed without tracking, since ink grows with the size but the gaps do not.
  Ink ink = RenderInk(text, Probe, 0.0f, slant, 0, font);
  if (!ink.ok || text.empty()) return Probe;
  float glyphs = static_cast<float>(ink.right - ink.left);
  float gaps = tracking * static_cast<float>(text.size() - 1);
  // Four letters 400 wide at 200, tracking 10 and a target of 230 leave 230 - 30 = 200 for ink, so
  // the size is 100.
  return Probe * (width - gaps) / glyphs;
}

}  // namespace art
