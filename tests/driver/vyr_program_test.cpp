// The vyr program itself, as a user starts it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_command.h"
#include "support/virtual_display.h"

namespace fs = std::filesystem;

namespace {


// The program under test: the one built beside the tests, or another build of
// it (a sanitizer build) named in VYR_PROGRAM; it runs in the build folder,
// where the show's data are.
const std::string Vyr = std::getenv("VYR_PROGRAM") ? std::getenv("VYR_PROGRAM") : VYR_BUILD_DIR "/vyr";

TEST(VyrProgram, HelpWordsPrintTheOptionListAndExit0) {
  for (const char* word : {"help", "-h", "?", "/HELP", "Help", "--help"}) {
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

TEST(VyrProgram, VersionPrintsOneLineAndExit0) {
  CommandResult r = RunCommand(Vyr + " --version </dev/null");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.starts_with("vyr ") && r.out.ends_with("\n") && r.out.find('\n') == r.out.size() - 1) << r.out;
}

struct Started {
  std::string out, err;
  int code;
};

// Starts vyr without a display in a new empty folder holding copies of the
// named data files from the build (changed by change, when given), so the run
// ends at the video start-up.
Started StartInAFolderWith(const std::vector<std::string>& files, void (*change)(const fs::path& dir) = nullptr) {
  static int runs = 0;
  fs::path dir = fs::temp_directory_path() / ("vyr-folder-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
  fs::create_directories(dir);
  for (const std::string& f : files) fs::copy_file(fs::path(VYR_BUILD_DIR) / f, dir / f);
  if (change) change(dir);
  CommandResult r = RunCommand("cd " + dir.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " +
                               Vyr + " </dev/null 2>err");
  Started s{r.out, FileBytes((dir / "err").string()), r.code};
  fs::remove_all(dir);
  return s;
}

// With neither data file in the current folder, the program's own folder is
// used: the music and the data load, and nothing is reported missing.
TEST(VyrProgram, FromAFolderWithoutDataItReadsTheDataBesideItself) {
  if (std::getenv("VYR_PROGRAM")) GTEST_SKIP() << "another build of vyr may have no data beside it";
  Started s = StartInAFolderWith({});
  EXPECT_EQ(s.code, 6);
  EXPECT_EQ(s.out, "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n");
  EXPECT_EQ(s.err, "");
}

// With one of the two files in the current folder, that folder is the data's;
// the other file is missing, and a line on standard error names it, after
// what the program prints itself.
TEST(VyrProgram, AMissingDataFileIsNamedOnStandardError) {
  Started noData = StartInAFolderWith({"system.xm"});
  EXPECT_EQ(noData.code, 6);
  EXPECT_EQ(noData.out, "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n");
  EXPECT_TRUE(noData.err.starts_with("vyr: cannot open /") && noData.err.ends_with("/vyr.dat: no such file\n"))
      << noData.err;

  Started noMusic = StartInAFolderWith({"vyr.dat"});
  EXPECT_EQ(noMusic.code, 0);
  EXPECT_EQ(noMusic.out, "*** MIDAS error #13:   Unable to open file\n");
  EXPECT_TRUE(noMusic.err.starts_with("vyr: cannot open /") && noMusic.err.ends_with("/system.xm: no such file\n"))
      << noMusic.err;
}

std::uint32_t Le(const std::string& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// One flipped byte, the signature of the second member, stops the archive's
// scan after the first: the show goes on as it would (here to the video
// start-up, with its own lines), and a line on standard error says that the
// archive ended early against its end record's count.
TEST(VyrProgram, AnArchiveThatEndsEarlyIsNamedOnStandardError) {
  static std::string declared;
  Started s = StartInAFolderWith({"system.xm", "vyr.dat"}, [](const fs::path& dir) {
    std::string zip = FileBytes((dir / "vyr.dat").string());
    const std::size_t second = 30 + Le(zip, 26, 2) + Le(zip, 28, 2) + Le(zip, 18, 4);
    zip[second] = 0x51;
    const std::size_t end = zip.rfind("PK\x05\x06");
    declared = std::to_string(Le(zip, end + 10, 2));
    std::ofstream(dir / "vyr.dat", std::ios::binary) << zip;
  });
  EXPECT_EQ(s.code, 6);
  EXPECT_EQ(s.out, "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n");
  EXPECT_TRUE(s.err.starts_with("vyr: /") &&
              s.err.ends_with("/vyr.dat: the archive ends early: 1 of the " + declared + " members its end record counts\n"))
      << s.err;
}

TEST(VyrProgram, WithoutADisplayTheVideoStartupFailsWithCode6) {
  CommandResult r = RunCommand("cd " VYR_BUILD_DIR " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " + Vyr +
                " </dev/null 2>/dev/null");
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.out, "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n");
}

// The audio device is open and mixing (SDL's disk driver, into /dev/null)
// when the video start-up fails: the program ends with code 6 and nothing
// else, also under AddressSanitizer (built with VYR_SANITIZE=address), where
// a callback writing into what exit tore down would end it otherwise.
TEST(VyrProgram, WithAnAudioDeviceOpenTheVideoFailureStillEndsWithCode6) {
  for (int run = 0; run < 10; ++run) {
    CommandResult r = RunCommand("cd " VYR_BUILD_DIR " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=disk "
                                 "SDL_DISKAUDIOFILE=/dev/null " + Vyr + " </dev/null");
    EXPECT_EQ(r.code, 6) << "run " << run;
    EXPECT_EQ(r.out, "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n") << "run " << run;
    if (HasFailure()) break;
  }
}

// A FIFO in place of a data file is refused as a missing file is, at once,
// instead of waiting for a writer (the timeout is a guard against the hang).
TEST(VyrProgram, AFifoAsADataFileIsRefusedLikeAMissingFile) {
  fs::path dir = fs::temp_directory_path() / ("vyr-fifo-" + std::to_string(getpid()));
  const std::string run = "cd '" + dir.string() + "' && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY " +
                          "SDL_AUDIODRIVER=dummy " + Vyr + " </dev/null 2>/dev/null";
  for (const char* file : {"vyr.dat", "system.xm"}) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* other : {"vyr.dat", "system.xm"})
      if (std::string(other) != file) fs::copy_file(fs::path(VYR_BUILD_DIR) / other, dir / other);
    CommandResult missing = RunCommand(run);
    ASSERT_EQ(mkfifo((dir / file).c_str(), 0600), 0);
    CommandResult fifo = RunCommand(run);
    EXPECT_EQ(fifo.code, missing.code) << file;
    EXPECT_EQ(fifo.out, missing.out) << file;
  }
  fs::remove_all(dir);
}

struct ShowEnd {
  std::string out;  // standard output
  int code;         // exit code; -1 when it had not ended after a minute
};

// Starts vyr in a window on the display, lets the show run for a while once
// the window is there, holds Escape down (a press and release between two
// frames would go unseen) or kills the window's connection to the display,
// and waits for the program to end. The other waits are guards against a
// hang only.
// audio names SDL's audio driver: "dummy" is a device that plays nothing, a
// driver that does not exist leaves the machine without a sound card, so the
// show runs on the "No sound" device.
ShowEnd RunInAWindow(const VirtualDisplay& x, const std::string& words = "",
                     std::chrono::milliseconds showFor = std::chrono::milliseconds(0),
                     const std::string& audio = "dummy", bool killWindow = false) {
  static int runs = 0;
  fs::path dir = fs::temp_directory_path() / ("vyr-window-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
  fs::create_directories(dir);
  const std::string env = x.Environment() + "SDL_AUDIODRIVER=" + audio + " ";
  const std::string out = (dir / "out").string(), code = (dir / "code").string(), pid = (dir / "pid").string();
  RunCommand("sh -c 'cd " VYR_BUILD_DIR " && " + env + Vyr + " " + words + " </dev/null >" + out +
             " 2>/dev/null & echo $! >" + pid + "; wait $!; echo $? >" + code + ".new; mv " + code + ".new " +
             code + "' >/dev/null 2>&1 &");
  for (int i = 0; i < 300 && !fs::exists(code); ++i) {
    if (RunCommand(env + "xdotool search --name '^vyr$' >/dev/null 2>&1").code == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(showFor);
  if (killWindow)
    RunCommand(env + "xdotool search --name '^vyr$' windowkill >/dev/null 2>&1");
  else
    RunCommand(env + "xdotool search --name '^vyr$' windowfocus --sync keydown Escape >/dev/null 2>&1");
  for (int i = 0; i < 600 && !fs::exists(code); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  RunCommand(env + "xdotool keyup Escape >/dev/null 2>&1");
  ShowEnd end{FileBytes(out), -1};
  if (fs::exists(code))
    end.code = std::stoi(FileBytes(code));
  else
    RunCommand("kill -9 $(cat " + pid + ") 2>/dev/null");
  fs::remove_all(dir);
  return end;
}

void ExpectTheReport(const ShowEnd& end, const std::string& what) {
  EXPECT_EQ(end.code, 0) << what << "\n" << end.out;
  EXPECT_NE(end.out.find("still time left 2 chew some shrooms.. \n vyr - tamsel final release\n"), std::string::npos)
      << what << "\n" << end.out;
  EXPECT_NE(end.out.find(" xm         sarvon\n\n average:"), std::string::npos) << what << "\n" << end.out;
  EXPECT_TRUE(end.out.ends_with(" fps\n\n")) << what << "\n" << end.out;
}

// A real window on a virtual X server: the show runs (some seconds: a few
// hundred refreshes of the window) until Escape arrives through the window,
// then shuts down and reports. Run under ThreadSanitizer
// (VYR_SANITIZE=thread) it also shows that the window, the timer, the mixer
// and the main loop share nothing unguarded.
TEST(VyrProgram, InAWindowEscapeEndsTheShowWithTheReport) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  ExpectTheReport(RunInAWindow(x, "", std::chrono::seconds(3)), "triple buffering");
  ExpectTheReport(RunInAWindow(x, "vsync mblur", std::chrono::seconds(3)), "vsync and motion blur");
  ExpectTheReport(RunInAWindow(x, "", std::chrono::seconds(3), "none"), "no sound card");
}

// The window's connection killed from outside (as the X server going away
// would break it): the show sees a closed window and ends through its own
// shutdown with the report and code 0, while its main loop was drawing. Run
// under AddressSanitizer and ThreadSanitizer too.
TEST(VyrProgram, InAWindowKilledFromOutsideTheShowEndsWithTheReport) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  for (int run = 0; run < 3; ++run) {
    ExpectTheReport(RunInAWindow(x, run == 1 ? "vsync mblur" : "", std::chrono::seconds(2), "dummy", true),
                    "run " + std::to_string(run));
    if (HasFailure()) break;
  }
}

// Both cores busy beside the show: every run still ends with the report and
// code 0, never hanging in the window's teardown or crashing in exit.
TEST(VyrProgram, InAWindowEveryRunEndsCleanlyWhileBothCoresAreBusy) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  std::string busy = RunCommand("for i in 1 2; do (while :; do :; done) >/dev/null 2>&1 & echo $!; done").out;
  for (int run = 0; run < 20; ++run) {
    ExpectTheReport(RunInAWindow(x), "run " + std::to_string(run));
    if (HasFailure()) break;
  }
  std::istringstream pids(busy);
  for (std::string pid; pids >> pid;) RunCommand("kill " + pid);
}

}  // namespace
