// The window host on a virtual X server: what the window shows is the page at
// the card's display start, the letterbox bars black.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "display/display.h"
#include "host/host.h"
#include "support/run_command.h"
#include "support/virtual_display.h"

namespace fs = std::filesystem;

namespace {

// One pixel of the window as its RGB565 channels, "red,green,blue" (31,63,31
// for white): the top bits of what the window shows.
std::string WindowPixel(const VirtualDisplay& x, int px, int py) {
  fs::path shot = fs::temp_directory_path() / ("vyr-shot-" + std::to_string(::getpid()) + ".png");
  RunCommand(x.Environment() + "import -window $(" + x.Environment() + "xdotool search --name '^vyr$' | head -1) " +
             shot.string());
  const std::string p = "p{" + std::to_string(px) + "," + std::to_string(py) + "}";
  CommandResult r = RunCommand("convert " + shot.string() + " -format '%[fx:floor(round(255*" + p +
                               ".r)/8)],%[fx:floor(round(255*" + p + ".g)/4)],%[fx:floor(round(255*" + p +
                               ".b)/8)]' info:");
  fs::remove(shot);
  return r.out;
}

void FillBand(std::uint16_t left, std::uint16_t right) {
  EnterLetterbox();
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) FramePtr[y * ScreenWidth + x] = x < 320 ? left : right;
  PresentFrame();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few refreshes
}

TEST(WindowHost, TheWindowShowsThePageAtTheDisplayStart) {
  VirtualDisplay x;
  if (!x.Available() || !ProgramAvailable("import") || !ProgramAvailable("convert"))
    GTEST_SKIP() << "Xvfb, xdotool and ImageMagick are needed";
  setenv("DISPLAY", x.Name().c_str(), 1);
  StartHost(HostKind::Window);
  InitDisplayGlobals();
  ASSERT_TRUE(VesaDetect());
  ASSERT_TRUE(VesaGetModeInfo(VideoMode640x480x16));
  SetupFrameBuffers();
  ASSERT_TRUE(VesaSetMode(VideoMode640x480x16));
  Letterbox = 1;
  // An 800 x 600 screen takes the window at the mode's own size.
  FillBand(0xF800, 0x001F);  // red | blue, on page 0
  EXPECT_EQ(WindowPixel(x, 100, 240), "31,0,0");
  EXPECT_EQ(WindowPixel(x, 540, 240), "0,0,31");
  EXPECT_EQ(WindowPixel(x, 320, 30), "0,0,0");   // top bar
  EXPECT_EQ(WindowPixel(x, 320, 450), "0,0,0");  // bottom bar
  FillBand(0x07E0, 0xFFFF);  // green | white, on page 1
  EXPECT_EQ(DisplayStartLine(), 480);
  EXPECT_EQ(WindowPixel(x, 100, 240), "0,63,0");
  EXPECT_EQ(WindowPixel(x, 540, 240), "31,63,31");
  SetVideoMode(TextMode80x25);
  StopHost();
  unsetenv("DISPLAY");
  StartHost(HostKind::Offline);
}

}  // namespace
