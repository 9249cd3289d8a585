#include <string>

#include "pictures/picture_files.h"
#include "writers/pcx_writer.h"
#include "writers/rle16_writer.h"
#include "writers/zip_writer.h"

std::vector<std::uint8_t> PictureFile(const art::Canvas& canvas, art::Dither dither, bool keyed) {
  std::vector<std::uint16_t> pixels = art::ToRgb565(canvas, dither, keyed);
  return EncodeRle16(pixels.data(), canvas.width, canvas.height);
}

std::vector<std::uint8_t> LevelsFile(const std::vector<std::uint8_t>& levels, int width, int height) {
  return EncodePcx(levels.data(), width, height, art::GreyPalette().data());
}

void AddPictures(ZipArchive& archive) {
  using art::Dither;
  archive.Add("all\\up.dvk", PictureFile(MakeStrip(true), Dither::Ordered, true));
  archive.Add("all\\down.dvk", PictureFile(MakeStrip(false), Dither::Ordered, true));
  archive.Add("qorb\\qorb.dvk", PictureFile(MakeGroupLogo(), Dither::Ordered));
  archive.Add("credz\\mask.pcx", LevelsFile(MakeCreditsMask(), 640, 360));
  archive.Add("credz\\back.dvk", PictureFile(MakeCreditsBackground(), Dither::Ordered));
  const char* portraits[3] = {"credz\\drav.pcx", "credz\\pelmar.pcx", "credz\\sarvon.pcx"};
  for (int who = 0; who < 3; ++who) archive.Add(portraits[who], LevelsFile(MakePortrait(who), 230, 127));
  archive.Add("credz\\lumo.dvk", PictureFile(MakeEmblem(), Dither::Ordered, true));
  archive.Add("om\\om.dvk", PictureFile(MakeGrove(), Dither::Ordered, true));
  archive.Add("shrooms\\mask.pcx", LevelsFile(MakeShroomMask(), 640, 360));
  archive.Add("title\\back2.dvk", PictureFile(MakeTitleBackground(), Dither::Ordered));
  archive.Add("title\\vyr.pcx", LevelsFile(MakeTitleLogo(), 512, 126));
  archive.Add("all\\om2.dvk", PictureFile(MakeClosingPicture(), Dither::Ordered));
}
