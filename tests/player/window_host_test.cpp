// The window host on a virtual X server: what the window shows is the page at
// the card's display start, the letterbox bars black.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>

#include "display/display.h"
#include "host/host.h"
#include "player/window_host.h"
#include "player/window_view.h"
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
  CommandResult r =
      RunCommand("convert " + shot.string() + " -format '%[fx:floor(round(255*" + p + ".r)/8)],%[fx:floor(round(255*" +
                 p + ".g)/4)],%[fx:floor(round(255*" + p + ".b)/8)]' info:");
  fs::remove(shot);
  return r.out;
}

// The value once it has become the expected one, or the last one seen after
// some seconds (a guard against waiting for ever on a loaded machine).
std::string Eventually(const std::function<std::string()>& value, const std::string& expected) {
  std::string seen;
  for (int i = 0; i < 100; ++i) {
    seen = value();
    if (seen == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return seen;
}

// The window's size, "WIDTHxHEIGHT".
std::string WindowSize(const VirtualDisplay& x) {
  CommandResult r = RunCommand(x.Environment() +
                               "xdotool search --name '^vyr$' getwindowgeometry --shell | "
                               "sed -n 's/^WIDTH=//p;s/^HEIGHT=//p' | head -2 | paste -sd x");
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

void FillBand(std::uint16_t left, std::uint16_t right) {
  EnterLetterbox();
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) FramePtr[y * ScreenWidth + x] = x < 320 ? left : right;
  PresentFrame();
}

void StartTheMode(const VideoCardConfig& card = VideoCardConfig{}, const WindowConfig& window = WindowConfig{}) {
  StartHost(HostKind::Window);
  player::StartWindowHost();
  ConfigureVideoCard(card);
  ConfigureWindow(window);
  InitDisplayGlobals();
  ASSERT_TRUE(VesaDetect());
  ASSERT_TRUE(VesaGetModeInfo(VideoMode640x480x16));
  SetupFrameBuffers();
  ASSERT_TRUE(VesaSetMode(VideoMode640x480x16));
  Letterbox = 1;
}

void EndTheMode() {
  SetVideoMode(TextMode80x25);
  player::StopWindowHost();
  StopHost();
  unsetenv("DISPLAY");
  StartHost(HostKind::Offline);
}

TEST(WindowHost, TheWindowShowsThePageAtTheDisplayStart) {
  VirtualDisplay x;
  if (!x.Available() || !ProgramAvailable("import") || !ProgramAvailable("convert"))
    GTEST_SKIP() << "Xvfb, xdotool and ImageMagick are needed";
  setenv("DISPLAY", x.Name().c_str(), 1);
  StartTheMode();
  // An 800 x 600 screen takes the window at the mode's own size.
  FillBand(0xF800, 0x001F);  // red | blue, on page 0
  EXPECT_EQ(Eventually([&] { return WindowPixel(x, 100, 240); }, "31,0,0"), "31,0,0");
  EXPECT_EQ(WindowPixel(x, 540, 240), "0,0,31");
  EXPECT_EQ(WindowPixel(x, 320, 30), "0,0,0");   // top bar
  EXPECT_EQ(WindowPixel(x, 320, 450), "0,0,0");  // bottom bar
  FillBand(0x07E0, 0xFFFF);                      // green | white, on page 1
  EXPECT_EQ(DisplayStartLine(), 480);
  EXPECT_EQ(Eventually([&] { return WindowPixel(x, 100, 240); }, "0,63,0"), "0,63,0");
  EXPECT_EQ(WindowPixel(x, 540, 240), "31,63,31");
  EndTheMode();
}

// Each output path hands whole pictures to the window: the linear path with
// three pages and with two (a retrace wait after each flip), and the banked
// path, which copies into the page shown; there the picture goes over at the
// next frame's retrace wait, so each colour is presented twice.
TEST(WindowHost, EveryOutputPathShowsItsFramesInTheWindow) {
  VirtualDisplay x;
  if (!x.Available() || !ProgramAvailable("import") || !ProgramAvailable("convert"))
    GTEST_SKIP() << "Xvfb, xdotool and ImageMagick are needed";
  setenv("DISPLAY", x.Name().c_str(), 1);
  struct Case {
    const char* name;
    VideoCardConfig card;
  } cases[3];
  cases[0].name = "three pages";
  cases[1].name = "two pages";
  cases[1].card.pages = 2;
  cases[2].name = "banked";
  cases[2].card.linearFrameBuffer = false;
  for (const Case& c : cases) {
    StartTheMode(c.card);
    for (int i = 0; i < 2; ++i) FillBand(0xF800, 0x001F);
    EXPECT_EQ(Eventually([&] { return WindowPixel(x, 100, 240); }, "31,0,0"), "31,0,0") << c.name;
    EXPECT_EQ(WindowPixel(x, 540, 240), "0,0,31") << c.name;
    EXPECT_EQ(WindowPixel(x, 320, 30), "0,0,0") << c.name;
    for (int i = 0; i < 2; ++i) FillBand(0x07E0, 0xFFFF);
    EXPECT_EQ(Eventually([&] { return WindowPixel(x, 100, 240); }, "0,63,0"), "0,63,0") << c.name;
    EXPECT_EQ(WindowPixel(x, 540, 240), "31,63,31") << c.name;
    SetVideoMode(TextMode80x25);
    player::StopWindowHost();
    StopHost();
  }
  unsetenv("DISPLAY");
  StartHost(HostKind::Offline);
}

// With a window manager (openbox) on a 16:10 screen, Alt+Enter makes the
// window cover the screen with the picture at 4:3 in the middle (853 x 639
// at x = 85, black pillars beside it), and a second Alt+Enter brings the
// window back at its size.
TEST(WindowHost, AltEnterTogglesFullscreenWithThePictureAtFourByThree) {
  VirtualDisplay x("1024x640");
  if (!x.Available() || !ProgramAvailable("openbox") || !ProgramAvailable("xprop") || !ProgramAvailable("import") ||
      !ProgramAvailable("convert"))
    GTEST_SKIP() << "Xvfb, xdotool, openbox, xprop and ImageMagick are needed";
  std::string wm = RunCommand(x.Environment() + "openbox --sm-disable >/dev/null 2>&1 & echo $!").out;
  auto wmRunning = [&] {
    return RunCommand(x.Environment() + "xprop -root _NET_SUPPORTING_WM_CHECK").out.find("window id") !=
                   std::string::npos
               ? "running"
               : "not running";
  };
  EXPECT_EQ(Eventually(wmRunning, "running"), "running") << "openbox";
  setenv("DISPLAY", x.Name().c_str(), 1);
  StartTheMode();
  FillBand(0xF800, 0x001F);  // red | blue
  EXPECT_EQ(Eventually([&] { return WindowPixel(x, 100, 240); }, "31,0,0"), "31,0,0");
  EXPECT_EQ(WindowSize(x), "640x480");

  // The window active first (the window manager gives it the keyboard), then the keys.
  std::string window = RunCommand(x.Environment() + "xdotool search --name '^vyr$' | head -1").out;
  while (!window.empty() && window.back() == '\n') window.pop_back();
  // Managed by the window manager, which offers to make it fullscreen.
  Eventually(
      [&] {
        std::string actions = RunCommand(x.Environment() + "xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS").out;
        return actions.find("_NET_WM_ACTION_FULLSCREEN") != std::string::npos ? "managed" : actions;
      },
      "managed");
  auto altEnter = [&] {
    RunCommand(x.Environment() + "xdotool windowactivate --sync " + window);
    Eventually([&] { return RunCommand(x.Environment() + "xdotool getactivewindow").out; }, window + "\n");
    RunCommand(x.Environment() + "xdotool key alt+Return");
  };
  altEnter();
  EXPECT_EQ(Eventually([&] { return WindowSize(x); }, "1024x640"), "1024x640");
  struct Spot {
    int x, y;
    const char* colour;
  } full[] = {
      {40, 320, "0,0,0"},    // left pillar
      {82, 320, "0,0,0"},    // just left of the picture
      {88, 320, "31,0,0"},   // its left edge
      {500, 320, "31,0,0"},  // left half of the band
      {520, 320, "0,0,31"},  // right half
      {935, 320, "0,0,31"},  // its right edge
      {941, 320, "0,0,0"},   // just right of it
      {1000, 320, "0,0,0"},  // right pillar
      {300, 40, "0,0,0"},    // the letterbox bar at the top of the picture
      {300, 600, "0,0,0"},   // and at its bottom
      {300, 120, "31,0,0"},  // the band's first rows (60 of 480: 80 of 639)
  };
  EXPECT_EQ(Eventually([&] { return WindowPixel(x, 40, 320) + " " + WindowPixel(x, 88, 320); }, "0,0,0 31,0,0"),
            "0,0,0 31,0,0");
  for (const Spot& s : full) EXPECT_EQ(WindowPixel(x, s.x, s.y), s.colour) << s.x << "," << s.y;

  altEnter();
  EXPECT_EQ(Eventually([&] { return WindowSize(x); }, "640x480"), "640x480");
  EXPECT_EQ(Eventually([&] { return WindowPixel(x, 100, 240); }, "31,0,0"), "31,0,0");
  EXPECT_EQ(WindowPixel(x, 540, 240), "0,0,31");
  EXPECT_EQ(WindowPixel(x, 320, 30), "0,0,0");
  EndTheMode();
  RunCommand("kill " + wm);
}

// The window's opening size: the scale asked for, or twice the picture where
// the usable screen has room, never larger than the screen (an unknown one, 0,
// holds the scale asked for); the band alone is 16:9.
TEST(WindowHost, TheOpeningSizeFollowsTheScaleAndTheBand) {
  const struct {
    WindowConfig config;
    int usableWidth, usableHeight;
    int width, height;
  } cases[] = {
      {{}, 1280, 960, 1280, 960},
      {{}, 1280, 959, 640, 480},
      {{.band = true}, 1280, 720, 1280, 720},
      {{.band = true}, 1279, 720, 640, 360},
      {{.scale = 3}, 800, 600, 640, 480},
      {{.scale = 3}, 1280, 1024, 1280, 960},
      {{.scale = 8, .band = true}, 3840, 2160, 3840, 2160},
      {{.scale = 2}, 600, 400, 640, 480},
      {{.scale = 3}, 0, 0, 1920, 1440},
      {{.scale = 1, .band = true}, 4000, 3000, 640, 360},
  };
  for (const auto& c : cases) {
    player::WindowRect r = player::OpeningSize(c.config, c.usableWidth, c.usableHeight);
    EXPECT_EQ(r.w, c.width) << c.usableWidth << "x" << c.usableHeight << " scale " << c.config.scale;
    EXPECT_EQ(r.h, c.height) << c.usableWidth << "x" << c.usableHeight << " scale " << c.config.scale;
  }
}

// The picture keeps its shape in any window: pillars or bars, centred.
TEST(WindowHost, ThePictureFitsTheWindowWithItsShape) {
  const player::WindowView whole = player::ViewOf({}), band = player::ViewOf({.band = true});
  EXPECT_EQ(whole.top, 0);
  EXPECT_EQ(whole.lines, 480);
  EXPECT_EQ(band.top, 60);
  EXPECT_EQ(band.lines, 360);
  const struct {
    player::WindowView view;
    int width, height;
    player::WindowRect fit;
  } cases[] = {
      {whole, 1024, 640, {85, 0, 853, 639}},   {whole, 640, 480, {0, 0, 640, 480}},
      {band, 1920, 1080, {0, 0, 1920, 1080}},  {band, 1024, 768, {0, 96, 1024, 576}},
      {band, 1000, 1080, {0, 259, 1000, 562}},
  };
  for (const auto& c : cases) {
    player::WindowRect r = player::FitView(c.view, c.width, c.height);
    EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::tie(c.fit.x, c.fit.y, c.fit.w, c.fit.h))
        << c.view.lines << " lines in " << c.width << "x" << c.height << ": " << r.x << "," << r.y << " " << r.w << "x"
        << r.h;
  }
}

// Whole-number scaling: the largest multiple of the view that fits, centred,
// the rest black; a screen smaller than the view still shows all of it.
TEST(WindowHost, IntegerScalingTakesTheLargestWholeMultipleThatFits) {
  const player::WindowView whole = player::ViewOf({}), band = player::ViewOf({.band = true});
  const struct {
    player::WindowView view;
    int width, height;
    player::WindowRect fit;
  } cases[] = {
      {band, 1920, 1080, {0, 0, 1920, 1080}},   {whole, 1920, 1080, {320, 60, 1280, 960}},
      {band, 2000, 1200, {40, 60, 1920, 1080}}, {whole, 1280, 1024, {0, 32, 1280, 960}},
      {whole, 600, 400, {33, 0, 533, 399}},
  };
  for (const auto& c : cases) {
    player::WindowRect r = player::FitView(c.view, c.width, c.height, true);
    EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::tie(c.fit.x, c.fit.y, c.fit.w, c.fit.h))
        << c.view.lines << " lines in " << c.width << "x" << c.height << ": " << r.x << "," << r.y << " " << r.w << "x"
        << r.h;
  }
}

// --band --scale 1: a 640 x 360 window of the band alone, its first line at
// the window's top.
TEST(WindowHost, TheBandAloneFillsASixteenByNineWindow) {
  VirtualDisplay x;
  if (!x.Available() || !ProgramAvailable("import") || !ProgramAvailable("convert"))
    GTEST_SKIP() << "Xvfb, xdotool and ImageMagick are needed";
  setenv("DISPLAY", x.Name().c_str(), 1);
  StartTheMode(VideoCardConfig{}, WindowConfig{.scale = 1, .band = true});
  FillBand(0xF800, 0x001F);  // red | blue
  EXPECT_EQ(Eventually([&] { return WindowPixel(x, 100, 1); }, "31,0,0"), "31,0,0");
  EXPECT_EQ(WindowSize(x), "640x360");
  EXPECT_EQ(WindowPixel(x, 540, 358), "0,0,31");
  EndTheMode();
}

}  // namespace
