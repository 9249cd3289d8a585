// The show's colours: indigo, violet and teal for the dark; amber, magenta and
// cyan-white for light. Every picture draws from these.
#pragma once
#include "art/canvas.h"

namespace palette {

inline const art::Rgb Night = art::Hex(0x07061C);
inline const art::Rgb Indigo = art::Hex(0x1A1248);
inline const art::Rgb DeepViolet = art::Hex(0x2C0F4E);
inline const art::Rgb Violet = art::Hex(0x6A2C9C);
inline const art::Rgb DeepTeal = art::Hex(0x063A44);
inline const art::Rgb Teal = art::Hex(0x1A8C8C);
inline const art::Rgb Amber = art::Hex(0xFFB23E);
inline const art::Rgb Ember = art::Hex(0xE0541C);
inline const art::Rgb Magenta = art::Hex(0xFF3AA8);
inline const art::Rgb Cyan = art::Hex(0x4CE6FF);
inline const art::Rgb CyanWhite = art::Hex(0xDDFCFF);
inline const art::Rgb WarmWhite = art::Hex(0xFFF4E0);

}  // namespace palette
