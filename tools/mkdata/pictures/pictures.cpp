/*
 * Draws the pictures, encodes them and packs them into the archive. AddPictures pairs each archive
 * path with a function that makes the file's bytes, runs these on up to four threads, then adds
 * the results in table order. PictureFile packs a colour canvas as run-length coded RGB565, while
 * LevelsFile writes single-byte levels as a PCX with a grey palette.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "art/lettering.h"
#include "pictures/picture_files.h"
#include "writers/pcx_writer.h"
#include "writers/rle16_writer.h"
#include "writers/zip_writer.h"

std::vector<std::uint8_t> PictureFile(const art::Canvas& canvas, art::Dither dither, bool keyed) {
  std::vector<std::uint16_t> pixels = art::ToRgb565(canvas, dither, keyed);
  return EncodeRle16(pixels.data(), canvas.width, canvas.height);
}

// Only the bare pointer is passed on, so width and height must match the maker's buffer: a
// portrait of 230 by 127 needs 29210 levels.
std::vector<std::uint8_t> LevelsFile(const std::vector<std::uint8_t>& levels, int width, int height) {
  return EncodePcx(levels.data(), width, height, art::GreyPalette().data());
}

namespace {

struct PictureJob {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
};

}  // namespace

bool AddPictures(ZipArchive& archive) {
  using art::Dither;
  // Without the font the lettering would silently be missing.
  if (!art::FontAvailable()) return false;
  // In the order the show loads them.
  const std::vector<PictureJob> jobs = {
      {"all\\up.dvk", [] { return PictureFile(MakeStrip(true), Dither::Ordered, true); }},
      {"all\\down.dvk", [] { return PictureFile(MakeStrip(false), Dither::Ordered, true); }},
      {"qorb\\qorb.dvk", [] { return PictureFile(MakeGroupLogo(), Dither::Ordered); }},
      {"credz\\mask.pcx", [] { return LevelsFile(MakeCreditsMask(), 640, 360); }},
      {"credz\\back.dvk", [] { return PictureFile(MakeCreditsBackground(), Dither::Ordered, true); }},
      {"credz\\drav.pcx", [] { return LevelsFile(MakePortrait(0), 230, 127); }},
      {"credz\\pelmar.pcx", [] { return LevelsFile(MakePortrait(1), 230, 127); }},
      {"credz\\sarvon.pcx", [] { return LevelsFile(MakePortrait(2), 230, 127); }},
      {"credz\\lumo.dvk", [] { return PictureFile(MakeEmblem(), Dither::Ordered, true); }},
      {"om\\om.dvk", [] { return PictureFile(MakeGrove(), Dither::Ordered, true); }},
      {"shrooms\\mask.pcx", [] { return LevelsFile(MakeShroomMask(), 640, 360); }},
      {"title\\back2.dvk", [] { return PictureFile(MakeTitleBackground(), Dither::Ordered, true); }},
      {"title\\vyr.pcx", [] { return LevelsFile(MakeTitleLogo(), 512, 126); }},
      {"all\\om2.dvk", [] { return PictureFile(MakeClosingPicture(), Dither::Ordered, true); }},
  };
  // The pictures do not depend on each other, so they are made side by side;
  // each is a pure function of its code, so the bytes do not depend on the order.
  std::vector<std::vector<std::uint8_t>> files(jobs.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    // The atomic increment gives each index to one thread, and files is already full size, so no
    // lock is needed. Each worker stops at its first index past the end: 14 jobs and four workers
    // leave next at 18.
    for (std::size_t i; (i = next++) < jobs.size();) files[i] = jobs[i].make();
  };
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
  unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread works too: a count of 4 starts three threads.
  for (unsigned t = 1; t < count; ++t) threads.emplace_back(worker);
  worker();
  // The workers use these locals by reference, so all must finish before files is read.
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < jobs.size(); ++i) archive.Add(jobs[i].name, std::move(files[i]));
  return true;
}
