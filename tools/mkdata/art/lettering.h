// Lettering as signed distance fields: text rendered with FreeType (DejaVu Sans
// Bold by default), turned into distances, and merged into a field so that the
// styling of sdf.h (fill, outline, glow, bevel) applies to it.
#pragma once
#include <string>

#include "art/canvas.h"

namespace art {

constexpr const char* DefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct TextStyle {
  std::string text;
  float size = 64;                 // the font's pixel size (em height)
  float centreX = 0, centreY = 0;  // where the middle of the ink goes
  float tracking = 0;              // extra pixels between letters
  float slant = 0;                 // horizontal shear (0.2 leans right)
  float reach = 32;                // distances are exact out to this many pixels
  const char* font = DefaultFontPath;
};

struct InkBox {
  float left = 0, top = 0, right = 0, bottom = 0;  // where the letters landed
};

// True when FreeType can read the font; otherwise prints why and returns false.
bool FontAvailable(const char* font = DefaultFontPath);

// A field with no shape in it yet: every distance far outside.
Field EmptyDistance(int width, int height);

// Renders the text and takes, at every pixel within reach of the ink, the
// smaller of the field's distance and the text's (a union). Returns the ink
// box; an empty box when the font cannot be read (after printing why).
InkBox AddText(Field& distance, const TextStyle& style);

// The pixel size at which the text's ink is width pixels wide.
float SizeForWidth(const std::string& text, float width, float tracking = 0, float slant = 0,
                   const char* font = DefaultFontPath);

}  // namespace art
