/*
 * Fills the globals that the 2D scenes draw from, and calls the model loaders at fixed points in
 * between. A picture or mask block is allocated zeroed at its full size and then handed to its
 * file loader, while scratch images get a block and no file. The tracks are built from the
 * constant key tables below. LoadAssets does all of this in one pass, and FreeAssets releases the
 * same blocks and clears their globals so that the pass can be repeated.
 */
#include "assets/assets.h"

#include <cstring>

#include "assets/model_assets.h"
#include "gfx/pcx_loader.h"
#include "gfx/rle16_loader.h"
#include "platform/cpu.h"

Image16 UpStrip;
Image16 DownStrip;
std::uint16_t* WhiteFrame = nullptr;
Image16 LogoPicture;
Mask8 CreditsMask = nullptr;
std::uint16_t* CreditsBackground = nullptr;
Mask8 PortraitSource1 = nullptr;
Mask8 PortraitSource2 = nullptr;
Mask8 PortraitSource3 = nullptr;
Image16 PortraitImage1;
Image16 PortraitImage2;
Image16 PortraitImage3;
Image16 CreditsEmblem;
Image16 OmPicture;
Mask8 ShroomMask = nullptr;
std::uint16_t* TitleBackground = nullptr;
Mask8 TitleLogoSource = nullptr;
Image16 TitleLogoImage;
std::uint16_t* ClosingPicture = nullptr;

SplineTrack LogoTrack;
SplineTrack OmTrack;
SplineTrack PortraitTrack1;
SplineTrack PortraitTrack2;
SplineTrack PortraitTrack3;

namespace {

// Blocks live until the program ends. They start zeroed, so a missing member
// shows as black (or as mask level 0) rather than as whatever the heap held.
std::uint16_t* NewPixels(std::uint32_t count) { return new std::uint16_t[count](); }
std::uint8_t* NewLevels(std::uint32_t count) { return new std::uint8_t[count](); }

// The pixel count sizes the block and is also passed to the loader, so the two cannot disagree.
// The caller owns the block.
std::uint16_t* LoadPicture(std::uint32_t pixels, const char* name) {
  std::uint16_t* block = NewPixels(pixels);
  LoadRle16(block, pixels, name);
  return block;
}

Image16 LoadImage(std::int32_t width, std::int32_t height, const char* name) {
  return {width, height, LoadPicture(static_cast<std::uint32_t>(width * height), name)};
}

// extra: readable zero bytes past the levels, for filters that look ahead.
Mask8 LoadLevels(std::uint32_t count, const char* name, std::uint32_t extra = 0) {
  // Only count is passed to the loader, so the extra levels keep the zeros they were allocated
  // with. The title logo allocates 64512 + 8 = 64520 levels and loads 64512.
  std::uint8_t* block = NewLevels(count + extra);
  LoadPcx8(block, count, name);
  return block;
}

struct TrackKey {
  std::int32_t tick;
  double x, y, z;
};

// N is deduced from the table, so no key is left out, but capacity is passed separately and has to
// be raised by hand when a table grows. The tangents come last because they depend on neighbouring
// keys.
template <std::size_t N>
void BuildTrack(SplineTrack& track, std::int32_t capacity, const TrackKey (&keys)[N]) {
  SplineInit(track, 0.5, capacity);
  for (const TrackKey& k : keys) SplineAddKey(track, k.tick, k.x, k.y, k.z);
  SplineComputeTangents(track);
}

// Size in percent (x = y) and white wash, tick by tick.
constexpr TrackKey LogoKeys[] = {{0, 0, 0, 0},         {199, 0, 0, 0},     {200, 100, 100, 255}, {250, 100, 100, 0},
                                 {579, 100, 100, 0},   {580, 100, 100, 0}, {590, 150, 150, 255}, {639, 100, 100, 0},
                                 {640, 100, 100, 0},   {949, 100, 100, 0}, {950, 100, 100, 0},   {1000, 200, 200, 255},
                                 {1050, 200, 200, 255}};
// Starts at 120 percent and fully white, and reaches 100 percent without wash at tick 50. The jolt
// at 400 (150 percent, white) is gone again by 449.
constexpr TrackKey OmKeys[] = {{0, 120, 120, 255}, {50, 100, 100, 0},    {51, 100, 100, 0},    {389, 100, 100, 0},
                               {390, 100, 100, 0}, {400, 150, 150, 255}, {449, 100, 100, 0},   {450, 100, 100, 0},
                               {729, 100, 100, 0}, {730, 100, 100, 0},   {780, 200, 200, 255}, {830, 200, 200, 255}};
// Portrait centres in the band: in, hold, out.
constexpr TrackKey PortraitKeys1[] = {{150, -200, -20, 0}, {250, -200, -20, 0}, {350, 320, 180, 0}, {351, 320, 180, 0},
                                      {649, 320, 180, 0},  {650, 320, 180, 0},  {750, 840, 380, 0}};
// Starts moving in at tick 650, just as portrait 1 leaves its hold, so both are moving until 750.
// Portraits 2 and 3 overlap in the same way from 1050 to 1150. Shifting one table means shifting
// its neighbours too.
constexpr TrackKey PortraitKeys2[] = {{550, 520, -200, 0}, {650, 520, -200, 0}, {750, 320, 180, 0}, {751, 320, 180, 0},
                                      {1049, 320, 180, 0}, {1050, 320, 180, 0}, {1150, 120, 560, 0}};
// This one holds at x 315, where the other two hold at 320.
constexpr TrackKey PortraitKeys3[] = {{950, 840, -20, 0},  {1050, 840, -20, 0}, {1150, 315, 180, 0},
                                      {1151, 315, 180, 0}, {1449, 315, 180, 0}, {1450, 315, 180, 0},
                                      {1550, -200, 380, 0}};

// The ramp filter reads up to eight levels past the title logo's end.
constexpr std::uint32_t FilterLookAhead = 8;

}  // namespace

// The lists have to match what LoadAssets allocates: nine images, four bare pictures and six
// masks. A block added there but not here would leak on each reload. The tracks are not touched,
// since BuildTrack initialises them again.
void FreeAssets() {
  for (Image16* image : {&UpStrip, &DownStrip, &LogoPicture, &PortraitImage1, &PortraitImage2, &PortraitImage3,
                         &CreditsEmblem, &OmPicture, &TitleLogoImage}) {
    // Resetting the whole image also clears its width and height, so no size is left describing a
    // freed block.
    delete[] image->pixels;
    *image = Image16{};
  }
  for (std::uint16_t** pixels : {&WhiteFrame, &CreditsBackground, &TitleBackground, &ClosingPicture}) {
    delete[] * pixels;
    *pixels = nullptr;
  }
  for (Mask8* levels :
       {&CreditsMask, &PortraitSource1, &PortraitSource2, &PortraitSource3, &ShroomMask, &TitleLogoSource}) {
    delete[] * levels;
    *levels = nullptr;
  }
  FreeModelTextures();
}

void LoadAssets() {
  // MMX shares its registers with the x87 unit, so its state is ended before floating-point work
  // such as building the tracks.
  if (Cpu.mmx) EndMmx();

  UpStrip = LoadImage(640, 20, "all\\up.dvk");
  DownStrip = LoadImage(640, 20, "all\\down.dvk");

  WhiteFrame = NewPixels(BandPixels);
  // Filling by bytes works because both halves of FFFFh are FFh. The length is in bytes, 230400 *
  // 2 = 460800.
  std::memset(WhiteFrame, 0xFF, BandBytes);

  LogoPicture = LoadImage(640, 360, "qorb\\qorb.dvk");
  BuildTrack(LogoTrack, 13, LogoKeys);

  CreditsMask = LoadLevels(BandPixels, "credz\\mask.pcx");
  CreditsBackground = LoadPicture(BandPixels, "credz\\back.dvk");
  PortraitSource1 = LoadLevels(PortraitLevels, "credz\\drav.pcx");
  PortraitSource3 = LoadLevels(PortraitLevels, "credz\\pelmar.pcx");
  PortraitSource2 = LoadLevels(PortraitLevels, "credz\\sarvon.pcx");

  // The block has 230 * 127 = 29210 pixels although the image shows 126 rows (28980), so writing
  // one pixel for each source level stays inside it.
  PortraitImage1 = {230, 126, NewPixels(PortraitLevels)};
  PortraitImage3 = {230, 126, NewPixels(PortraitLevels)};
  PortraitImage2 = {230, 126, NewPixels(PortraitLevels)};
  CreditsEmblem = LoadImage(340, 340, "credz\\lumo.dvk");

  BuildTrack(PortraitTrack1, 7, PortraitKeys1);
  BuildTrack(PortraitTrack2, 7, PortraitKeys2);
  BuildTrack(PortraitTrack3, 7, PortraitKeys3);

  OmPicture = LoadImage(640, 360, "om\\om.dvk");
  BuildTrack(OmTrack, 13, OmKeys);

  ShroomMask = LoadLevels(BandPixels, "shrooms\\mask.pcx");

  // Each model load saves the keyframe globals before the next one overwrites them. The greetings
  // must stay after the landscape, because they may inherit its camera.
  LoadMushroomModels();
  SetDefaultLighting();
  LoadLandscapeModels();

  TitleBackground = LoadPicture(BandPixels, "title\\back2.dvk");
  TitleLogoSource = LoadLevels(TitleLogoLevels, "title\\vyr.pcx", FilterLookAhead);
  // As with the portraits, there is one row more than is shown: 512 * 126 pixels allocated, 125
  // rows in the image.
  TitleLogoImage = {512, 125, NewPixels(TitleLogoLevels)};

  LoadGreetingModels();

  ClosingPicture = LoadPicture(BandPixels, "all\\om2.dvk");
}
