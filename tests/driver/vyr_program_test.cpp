// The vyr program itself, as a user starts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/run_command.h"
#include "support/virtual_display.h"

namespace fs = std::filesystem;

namespace {


const std::string Vyr = std::string(VYR_BUILD_DIR) + "/vyr";

TEST(VyrProgram, HelpWordsPrintTheOptionListAndExit0) {
  for (const char* word : {"help", "-h", "?", "/HELP", "Help"}) {
    CommandResult r = RunCommand(Vyr + " " + "'" + word + "' </dev/null");
    EXPECT_EQ(r.code, 0) << word;
    EXPECT_EQ(r.out,
              "\n vyr - tamsel final release\n\n"
              " mblur      : ACTIVATE MOTION BLURRING (VESA 2.0 ONLY)\n"
              " vsync      : WAIT FOR VERTICAL SYNC (VESA 2.0 ONLY)\n"
              " allow16bit : ALLOW 16BIT-MIDAS-OUTPUT\n")
        << word;
  }
}

TEST(VyrProgram, WithoutADisplayTheVideoStartupFailsWithCode6) {
  CommandResult r = RunCommand("cd " VYR_BUILD_DIR " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " + Vyr +
                " </dev/null 2>/dev/null");
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.out, "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n");
}

// A real window on a virtual X server: the show runs until Escape arrives
// through the window, then shuts down and reports.
TEST(VyrProgram, InAWindowEscapeEndsTheShowWithTheReport) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  fs::path dir = fs::temp_directory_path() / ("vyr-window-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string env = x.Environment() + "SDL_AUDIODRIVER=dummy ";

  const std::string out = (dir / "out.txt").string();
  RunCommand("(cd " VYR_BUILD_DIR " && " + env + Vyr + " </dev/null >" + out + " 2>/dev/null; echo $? >> " + out +
        ") >/dev/null 2>&1 &");
  CommandResult window{"", 1};
  for (int i = 0; i < 100 && window.code != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = RunCommand(env + "xdotool search --name '^vyr$' 2>/dev/null");
  }
  ASSERT_EQ(window.code, 0) << "no window appeared";
  // Escape held down (a press and release between two frames would go unseen).
  CommandResult result{"", 1};
  RunCommand(env + "xdotool search --name '^vyr$' windowfocus --sync keydown Escape >/dev/null 2>&1");
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    result = RunCommand("cat " + out);
    if (result.out.find(" fps\n\n0\n") != std::string::npos) break;
  }
  fs::remove_all(dir);
  EXPECT_NE(result.out.find("still time left 2 chew some shrooms.. \n vyr - tamsel final release\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(" xm         sarvon\n\n average:"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" fps\n\n0\n"), std::string::npos) << result.out;
}

}  // namespace
