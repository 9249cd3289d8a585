// Frame presentation: the page flips of triple buffering and vsync, the banked copy and the motion blur.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display.h"
#include "host/host.h"
#include "platform/cpu.h"

namespace {

// Presents frames on a virtual video card and reads its memory back to check what is shown. Each
// test brings the display up through StartDisplay, fills the back buffer, mostly with one flat
// colour through DrawFlat, then compares page offsets, start lines, bank numbers or pixels with
// expected ones. The display state is global, so an option such as TripleBuffer or MotionBlur is
// set after StartDisplay and before the first frame.
constexpr std::int32_t Page = 640 * 480 * 2;
constexpr std::int32_t BandBytes = 640 * 360 * 2;
constexpr std::int32_t BarBytes = 640 * 60 * 2;

// Brings the display up on a virtual card, as the driver's video start-up does.
void StartDisplay(const VideoCardConfig& card) {
  StartHost(HostKind::Offline);
  ConfigureVideoCard(card);
  InitDisplayGlobals();
  // A failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_TRUE(VesaDetect());
  ASSERT_TRUE(VesaGetModeInfo(VideoMode640x480x16));
  SetupFrameBuffers();
  ASSERT_TRUE(VesaSetMode(VideoMode640x480x16));
  Letterbox = 1;
}

// EnterLetterbox moves FramePtr down 60 lines and cuts ScreenHeight to 360, so the loop fills the
// band and leaves the bars alone. PresentFrame restores both, which lets the next call start from
// the full frame.
void DrawFlat(std::uint16_t colour) {
  EnterLetterbox();
  for (std::int32_t i = 0; i < ScreenWidth * ScreenHeight; ++i) FramePtr[i] = colour;
  PresentFrame();
}

std::uint16_t PixelInVideo(std::int32_t byteOffset) {
  std::uint16_t p;
  std::memcpy(&p, VideoMemory() + byteOffset, 2);
  return p;
}

TEST(PresentFrame, TripleBufferingCyclesThreePagesWithoutTouchingTheBars) {
  StartDisplay(VideoCardConfig{});
  ASSERT_TRUE(UseLfb);
  ASSERT_TRUE(TripleBuffer);
  const std::int32_t offsets[] = {Page, 2 * Page, 0, Page};
  const std::uint16_t starts[] = {0, 480, 960, 0};
  for (int frame = 0; frame < 4; ++frame) {
    DrawFlat(static_cast<std::uint16_t>(0x1000 + frame));
    EXPECT_EQ(PageOffset, offsets[frame]) << frame;
    EXPECT_EQ(DisplayStartLine(), starts[frame]) << frame;
    const std::int32_t shown = starts[frame] * 1280;
    EXPECT_EQ(PixelInVideo(shown + BarBytes), 0x1000 + frame);
    EXPECT_EQ(PixelInVideo(shown + BarBytes + BandBytes - 2), 0x1000 + frame);
    EXPECT_EQ(PixelInVideo(shown + BarBytes - 2), 0);          // top bar
    EXPECT_EQ(PixelInVideo(shown + BarBytes + BandBytes), 0);  // bottom bar
    EXPECT_EQ(ScreenHeight, 480);
    EXPECT_EQ(FramesPresented, frame + 1);
  }
}

TEST(PresentFrame, VsyncUsesTwoPagesEvenWhenThreeExist) {
  StartDisplay(VideoCardConfig{});
  TripleBuffer = 0;  // the "vsync" option
  const std::int32_t offsets[] = {Page, 0, Page};
  const std::uint16_t starts[] = {0, 480, 0};
  for (int frame = 0; frame < 3; ++frame) {
    DrawFlat(0x2222);
    EXPECT_EQ(PageOffset, offsets[frame]);
    EXPECT_EQ(DisplayStartLine(), starts[frame]);
  }
}

// The linear frame buffer path needs both linear access and at least two pages; triple buffering
// needs a third. A single page falls back to banked copying even when the card is linear.
TEST(PresentFrame, PageCountDecidesThePath) {
  struct Case {
    int pages;
    bool linear;
    bool useLfb, triple;
  } cases[] = {
      {3, true, true, true},
      {2, true, true, false},
      {1, true, false, false},
      {3, false, false, false},
  };
  for (const Case& c : cases) {
    VideoCardConfig card;
    card.pages = c.pages;
    card.linearFrameBuffer = c.linear;
    StartDisplay(card);
    EXPECT_EQ(UseLfb, c.useLfb) << c.pages << c.linear;
    EXPECT_EQ(TripleBuffer, c.triple) << c.pages << c.linear;
  }
}

TEST(PresentFrame, LeavesTheFrameStateAsItFoundItAndLetterboxIsIdempotent) {
  StartDisplay(VideoCardConfig{});
  std::uint16_t* backBuffer = FramePtr;
  EnterLetterbox();
  EXPECT_EQ(FramePtr, backBuffer + 640 * 60);
  EXPECT_EQ(ScreenHeight, 360);
  EnterLetterbox();  // a second time changes nothing
  EXPECT_EQ(FramePtr, backBuffer + 640 * 60);
  PresentFrame();
  EXPECT_EQ(FramePtr, backBuffer);
  EXPECT_EQ(ScreenHeight, 480);
}

TEST(BankedCopy, BankNumbersFollowTheWindowGranularity) {
  for (int granularity : {64, 4}) {
    VideoCardConfig card;
    card.linearFrameBuffer = false;
    card.granularityKb = granularity;
    StartDisplay(card);
    ASSERT_FALSE(UseLfb);
    // A pattern over the whole back buffer, bars included.
    for (std::int32_t i = 0; i < 640 * 480; ++i) FramePtr[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
    std::vector<std::uint16_t> expected(FramePtr, FramePtr + 640 * 480);
    EnterLetterbox();
    PresentFrame();
    // A page of 614400 bytes spans ten 64 KB windows, the last one partly filled. Bank numbers
    // count in granularity units: 0 to 9 at 64 KB, but 0, 16, 32 up to 144 at 4 KB.
    std::vector<std::uint16_t> expectedBanks;
    for (std::uint16_t bank = 0; bank <= 9; ++bank)
      expectedBanks.push_back(static_cast<std::uint16_t>(bank * (64 / granularity)));
    EXPECT_EQ(BankLog(), expectedBanks) << granularity;
    EXPECT_EQ(std::memcmp(VideoMemory(), expected.data(), Page), 0) << granularity;
  }
}

TEST(MotionBlur, AStillWhiteFrameStartsAtHalfAndSettlesAt29_61_29) {
  for (int pages : {3, 2}) {
    VideoCardConfig card;
    card.pages = pages;
    StartDisplay(card);
    MotionBlur = 1;
    DrawFlat(0xFFFF);
    std::int32_t shown = DisplayStartLine() * 1280 + BarBytes;
    EXPECT_EQ(PixelInVideo(shown), (15 << 11) | (31 << 5) | 15);  // half of white over black
    // The values fit adding half the new frame to half the previous result, low bits dropped: red
    // goes 15, 22, 26, 28, 29 and stays, since 15 + 14 = 29; green goes 31, 46, 54, 58, 60, 61.
    // Twenty more frames are ample.
    for (int i = 0; i < 20; ++i) DrawFlat(0xFFFF);
    // The flips have moved on to another page, so the start line must be read again.
    shown = DisplayStartLine() * 1280 + BarBytes;
    EXPECT_EQ(PixelInVideo(shown), (29 << 11) | (61 << 5) | 29) << pages;
    EXPECT_EQ(PixelInVideo(shown - 2), 0);  // bars average to black
  }
}

}  // namespace
