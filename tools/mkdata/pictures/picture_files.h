// The show's pictures, each made by code from the art toolkit, and the two file
// forms they are stored in.
#pragma once
#include <cstdint>
#include <vector>

#include "art/canvas.h"
#include "art/dither.h"

struct ZipArchive;

// Adds every picture member to the archive, in the order the show loads them.
// False, after printing why, when they cannot be made (the font is missing).
bool AddPictures(ZipArchive& archive);

// A ".dvk" file of the canvas (RGB565, dithered; keyed: see art::ToRgb565).
std::vector<std::uint8_t> PictureFile(const art::Canvas& canvas, art::Dither dither, bool keyed = false);
// A ".pcx" file of levels (grey palette, index = level).
std::vector<std::uint8_t> LevelsFile(const std::vector<std::uint8_t>& levels, int width, int height);

// The pictures (see each file for what it shows).
art::Canvas MakeStrip(bool top);                  // all\up.dvk, all\down.dvk: 640 x 20
art::Canvas MakeGroupLogo();                      // qorb\qorb.dvk: 640 x 360
std::vector<std::uint8_t> MakeCreditsMask();      // credz\mask.pcx: 640 x 360 levels
art::Canvas MakeCreditsBackground();              // credz\back.dvk
std::vector<std::uint8_t> MakePortrait(int who);  // credz\drav.pcx (0), pelmar.pcx (1), sarvon.pcx (2): 230 x 127
art::Canvas MakeEmblem();                         // credz\lumo.dvk: 340 x 340
art::Canvas MakeGrove();                          // om\om.dvk
std::vector<std::uint8_t> MakeShroomMask();       // shrooms\mask.pcx
art::Canvas MakeTitleBackground();                // title\back2.dvk
std::vector<std::uint8_t> MakeTitleLogo();        // title\vyr.pcx: 512 x 126 levels
art::Canvas MakeClosingPicture();                 // all\om2.dvk
