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

#include "driver/options.h"
#include "player/player_keys.h"
#include "support/run_command.h"
#include "support/virtual_display.h"
#include "writers/xm_writer.h"

namespace fs = std::filesystem;

namespace {

// The program under test: the one built beside the tests, or another build of
// it (a sanitizer build) named in VYR_PROGRAM; it runs in the build folder,
// where the show's data are.
const std::string Vyr = std::getenv("VYR_PROGRAM") ? std::getenv("VYR_PROGRAM") : VYR_BUILD_DIR "/vyr";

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

// --help: the show's own list first, then every long option of the table the
// parser reads and every key of the table the key handler reads.
TEST(VyrProgram, LongHelpListsTheShowsWordsThenEveryOptionAndKey) {
  CommandResult r = RunCommand(Vyr + " --help </dev/null");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(
      r.out.starts_with("\n vyr - tamsel final release\n\n"
                        " mblur      : ACTIVATE MOTION BLURRING (VESA 2.0 ONLY)\n"
                        " vsync      : WAIT FOR VERTICAL SYNC (VESA 2.0 ONLY)\n"
                        " allow16bit : ALLOW 16BIT-MIDAS-OUTPUT\n\n"))
      << r.out;
  for (const LongOption& option : LongOptionTable())
    EXPECT_NE(r.out.find("\n " + std::string(option.name) + " "), std::string::npos) << option.name;
  for (const player::KeyBinding& key : player::KeyTable())
    EXPECT_NE(r.out.find("\n " + std::string(key.name) + " "), std::string::npos) << key.name;
}

// A misspelt option is refused, naming the nearest one, before anything starts.
TEST(VyrProgram, AnUnknownOptionIsRefusedWithCode2) {
  CommandResult r = RunCommand(Vyr + " --fulscreen </dev/null 2>&1");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "vyr: unknown option --fulscreen (did you mean --fullscreen?)\n");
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
  EXPECT_EQ(noMusic.code, 3);
  EXPECT_EQ(noMusic.out, "*** MIDAS error #13:   Unable to open file\n");
  EXPECT_TRUE(noMusic.err.starts_with("vyr: cannot open /") && noMusic.err.ends_with("/system.xm: no such file\n"))
      << noMusic.err;
}

// The settings file: the command line sets one run and never writes it (with
// a file or without one); --reset-settings forgets what the file holds and
// keeps the user's comments; a damaged file gives one warning and is left as
// it is. (Without a display every run ends at the video start-up, after the
// settings were read.) What the keys write is in PlayerKeys' tests.
TEST(VyrProgram, TheCommandLineNeverWritesTheSettingsFile) {
  fs::path home = fs::temp_directory_path() / ("vyr-config-" + std::to_string(getpid()));
  fs::remove_all(home);
  const fs::path file = home / "vyr" / "vyr.conf";
  auto run = [&](const std::string& words) {
    return RunCommand("cd " VYR_BUILD_DIR " && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + home.string() +
                      " SDL_AUDIODRIVER=dummy " + Vyr + " " + words + " </dev/null 2>&1 >/dev/null");
  };
  for (const char* words : {"--scale 3 --band", "--fullscreen --nearest --scanlines --volume 20", "--defaults"})
    EXPECT_EQ(run(words).out, "") << words;
  EXPECT_FALSE(fs::exists(file));

  const std::string mine = "# my own note\nvolume = 40\n\nsound = none\n# another\n";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << mine;
  EXPECT_EQ(run("--fullscreen --scale 5 --volume 90 --sound none --windowed").out, "");
  EXPECT_EQ(FileBytes(file.string()), mine);

  EXPECT_EQ(run("--reset-settings").out, "vyr: the settings in " + file.string() + " are forgotten\n");
  const std::string cleared = FileBytes(file.string());
  EXPECT_EQ(cleared.substr(cleared.find('\n') + 1), "# my own note\n\n# another\n") << cleared;

  std::ofstream(file) << "scale = 2\nwindow = huge\n";
  EXPECT_EQ(run("--scale 5").out,
            "vyr: " + file.string() + ":2: \"window = huge\" is not a setting; the defaults are used\n");
  EXPECT_EQ(FileBytes(file.string()), "scale = 2\nwindow = huge\n");
  fs::remove_all(home);
}

// A settings file that is no file, or too large, costs the start nothing but
// one bounded warning line; control bytes in it are shown escaped. (The
// guard of 10 s catches a hang on the FIFO.)
TEST(VyrProgram, ASettingsFileThatIsNoFileOrTooLargeGivesOneBoundedWarning) {
  fs::path home = fs::temp_directory_path() / ("vyr-config-bad-" + std::to_string(getpid()));
  const fs::path file = home / "vyr" / "vyr.conf";
  const struct {
    const char* what;
    void (*make)(const fs::path& file);
    const char* warned;  // after "vyr: PATH"
  } cases[] = {
      {"a FIFO", [](const fs::path& f) { mkfifo(f.c_str(), 0600); }, ": not a regular file; the defaults are used"},
      {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       ": not a regular file; the defaults are used"},
      {"a line of 1 MB", [](const fs::path& f) { std::ofstream(f) << "sound = " << std::string(1 << 20, 'x') << "\n"; },
       ": larger than 64 KiB; the defaults are used"},
      {"a line of 2000 bytes", [](const fs::path& f) { std::ofstream(f) << "# " << std::string(2000, 'x') << "\n"; },
       ":1: a line longer than 1024 bytes; the defaults are used"},
      {"escape and bell bytes, and a NUL",
       [](const fs::path& f) { std::ofstream(f) << std::string("\x1b[2J\x07\0x=1\n", 9); },
       ":1: \"\\u001b[2J\\u0007\\u0000x=1\" is not a setting; the defaults are used"},
  };
  for (const auto& c : cases) {
    fs::remove_all(home);
    fs::create_directories(file.parent_path());
    c.make(file);
    CommandResult r = RunCommand(
        "cd " VYR_BUILD_DIR " && timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + home.string() +
        " SDL_AUDIODRIVER=dummy " + Vyr + " </dev/null 2>&1 >/dev/null");
    EXPECT_EQ(r.code, 6) << c.what;
    EXPECT_EQ(r.out, "vyr: " + file.string() + c.warned + "\n") << c.what;
  }
  fs::remove_all(home);
}

// A display that is named but cannot be opened: the show's own line and code,
// and one line on standard error with the display's name and SDL's reason.
TEST(VyrProgram, ADisplayThatCannotBeOpenedIsNamedWithSdlsReason) {
  CommandResult r = RunCommand("cd " VYR_BUILD_DIR " && env -u WAYLAND_DISPLAY DISPLAY=:97 SDL_AUDIODRIVER=dummy " +
                               Vyr + " --defaults </dev/null 2>err-display; cat err-display; rm -f err-display");
  EXPECT_EQ(r.code, 0);  // cat's
  EXPECT_TRUE(
      r.out.starts_with("still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n"
                        "vyr: cannot open the display \":97\": "))
      << r.out;
  EXPECT_TRUE(r.out.ends_with("\n") && r.out.size() > 100) << r.out;
}

// --sound takes the names the setup step lists: "No sound" as well as none;
// a device that is not there is named, and the default output plays.
TEST(VyrProgram, SoundTakesTheNamesTheSetupLists) {
  const struct {
    const char* device;
    const char* err;
  } cases[] = {
      {"'No sound'", ""},
      {"none", ""},
      {"Nope", "vyr: there is no sound device \"Nope\"; the default output plays\n"},
  };
  for (const auto& c : cases) {
    CommandResult r = RunCommand("cd " VYR_BUILD_DIR " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " +
                                 Vyr + " --defaults --sound " + c.device + " </dev/null 2>&1 >/dev/null");
    EXPECT_EQ(r.code, 6) << c.device;
    EXPECT_EQ(r.out, c.err) << c.device;
  }
}

// On a terminal the show's loading line is left open; a line vyr writes on
// standard error then starts on a line of its own (script(1) gives vyr a
// terminal for both).
TEST(VyrProgram, OnATerminalStandardErrorStartsOnALineOfItsOwn) {
  CommandResult r = RunCommand("cd " VYR_BUILD_DIR
                               " && script -qec \"env -u WAYLAND_DISPLAY DISPLAY=:97 "
                               "SDL_AUDIODRIVER=dummy " +
                               Vyr + " --defaults --no-setup\" /dev/null");
  EXPECT_TRUE(r.out.starts_with("still time left 2 chew some shrooms.. \r\nvyr: cannot open the display \":97\": "))
      << r.out;
  EXPECT_TRUE(r.out.ends_with("\r\nNO VESA BIOS AVAILABLE\r\n")) << r.out;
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
  EXPECT_TRUE(s.err.starts_with("vyr: /") && s.err.ends_with("/vyr.dat: the archive ends early: 1 of the " + declared +
                                                             " members its end record counts\n"))
      << s.err;
}

// --scene with a song too short for that scene's cue is refused at once,
// with the place the cue waits for, before the window opens; a scene the song
// does reach goes on to the video start-up (which, without a display, ends
// with 6).
TEST(VyrProgram, ASceneTheSongNeverReachesIsRefused) {
  const struct {
    int orders, rows, scene;
    const char* refusal;  // the line on standard error, or nullptr: the start goes on
  } cases[] = {
      {1, 16, 8,
       "vyr: --scene 8: system.xm never reaches that scene's cue (position 68 row 32), so the show cannot start "
       "there\n"},
      {1, 16, 2,
       "vyr: --scene 2: system.xm never reaches that scene's cue (position 5), so the show cannot start there\n"},
      // Every position there, but the patterns too short for the last cues' rows.
      {69, 16, 8,
       "vyr: --scene 8: system.xm never reaches that scene's cue (position 68 row 32), so the show cannot start "
       "there\n"},
      {69, 16, 7,
       "vyr: --scene 7: system.xm never reaches that scene's cue (position 60 row 32), so the show cannot start "
       "there\n"},
      {69, 16, 6, nullptr},
      {69, 64, 8, nullptr},
  };
  const fs::path dir = fs::temp_directory_path() / ("vyr-short-song-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(VYR_BUILD_DIR) / "vyr.dat", dir / "vyr.dat", fs::copy_options::overwrite_existing);
  for (const auto& c : cases) {
    const std::string what =
        std::to_string(c.orders) + " orders of " + std::to_string(c.rows) + " rows, --scene " + std::to_string(c.scene);
    XmModule module;
    module.channels = 2;
    module.orders.assign(std::size_t(c.orders), 0);
    module.patterns.resize(1);
    module.patterns[0].rows = c.rows;
    ASSERT_TRUE(WriteXmFile((dir / "system.xm").string(), module)) << what;
    CommandResult r = RunCommand("cd " + dir.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " +
                                 Vyr + " --scene " + std::to_string(c.scene) + " </dev/null 2>err");
    const std::string err = FileBytes((dir / "err").string());
    if (c.refusal) {
      EXPECT_EQ(r.code, 2) << what;
      EXPECT_EQ(err, c.refusal) << what;
      EXPECT_EQ(r.out, "") << what;
    } else {
      EXPECT_EQ(r.code, 6) << what << "\n" << err;
      EXPECT_EQ(r.out, "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n") << what;
    }
  }
  fs::remove_all(dir);
}

TEST(VyrProgram, WithoutADisplayTheVideoStartupFailsWithCode6) {
  CommandResult r = RunCommand("cd " VYR_BUILD_DIR " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " +
                               Vyr + " </dev/null 2>/dev/null");
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.out, "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n");
}

// The audio device is open and mixing (SDL's disk driver, into /dev/null)
// when the video start-up fails: the program ends with code 6 and nothing
// else, also under AddressSanitizer (built with VYR_SANITIZE=address), where
// a callback writing into what exit tore down would end it otherwise.
TEST(VyrProgram, WithAnAudioDeviceOpenTheVideoFailureStillEndsWithCode6) {
  for (int run = 0; run < 10; ++run) {
    CommandResult r = RunCommand("cd " VYR_BUILD_DIR
                                 " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=disk "
                                 "SDL_DISKAUDIOFILE=/dev/null " +
                                 Vyr + " </dev/null");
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
  std::string out;              // standard output
  int code;                     // exit code; -1 when it had not ended after a minute
  std::string err;              // standard error
  double processorSeconds = 0;  // user and system time when the ending began
};

// The processor time a running process has used so far, in seconds.
double ProcessorSeconds(const std::string& pid) {
  std::istringstream stat(FileBytes("/proc/" + pid + "/stat"));
  std::string field;
  double ticks = 0;
  // The name in parentheses has no spaces here; fields 14 and 15 are utime and stime.
  for (int i = 1; i <= 15 && stat >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / double(sysconf(_SC_CLK_TCK));
}

// How a run in a window is ended from outside.
enum class Ending {
  HoldEscape,  // Escape held down until the program ends
  TapEscape,   // Escape pressed and released at once, as key macros send it
  KillWindow,  // the window's connection to the display killed
};

// Starts vyr in a window on the display, lets the show run for a while once
// the window is there, ends it as told and waits for the program to end. The other waits are guards against a
// hang only.
// audio names SDL's audio driver: "dummy" is a device that plays nothing, a
// driver that does not exist leaves the machine without a sound card, so the
// show runs on the "No sound" device.
ShowEnd RunInAWindow(const VirtualDisplay& x, const std::string& words = "",
                     std::chrono::milliseconds showFor = std::chrono::milliseconds(0),
                     const std::string& audio = "dummy", Ending ending = Ending::HoldEscape) {
  static int runs = 0;
  fs::path dir = fs::temp_directory_path() / ("vyr-window-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
  fs::create_directories(dir);
  const std::string env = x.Environment() + "SDL_AUDIODRIVER=" + audio + " ";
  const std::string out = (dir / "out").string(), code = (dir / "code").string(), pid = (dir / "pid").string();
  const std::string err = (dir / "err").string();
  RunCommand("sh -c 'cd " VYR_BUILD_DIR " && " + env + Vyr + " " + words + " </dev/null >" + out + " 2>" + err +
             " & echo $! >" + pid + "; wait $!; echo $? >" + code + ".new; mv " + code + ".new " + code +
             "' >/dev/null 2>&1 &");
  for (int i = 0; i < 300 && !fs::exists(code); ++i) {
    if (RunCommand(env + "xdotool search --name '^vyr$' >/dev/null 2>&1").code == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(showFor);
  std::string vyrPid = FileBytes(pid);
  while (!vyrPid.empty() && vyrPid.back() == '\n') vyrPid.pop_back();
  const double processorSeconds = ProcessorSeconds(vyrPid);
  if (ending == Ending::KillWindow)
    RunCommand(env + "xdotool search --name '^vyr$' windowkill >/dev/null 2>&1");
  else
    RunCommand(env + "xdotool search --name '^vyr$' windowfocus --sync " +
               (ending == Ending::TapEscape ? "key --delay 0" : "keydown") + " Escape >/dev/null 2>&1");
  for (int i = 0; i < 600 && !fs::exists(code); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  RunCommand(env + "xdotool keyup Escape >/dev/null 2>&1");
  ShowEnd end{FileBytes(out), -1, FileBytes(err), processorSeconds};
  if (fs::exists(code))
    end.code = std::stoi(FileBytes(code));
  else
    RunCommand("kill -9 $(cat " + pid + ") 2>/dev/null");
  fs::remove_all(dir);
  return end;
}

// A sanitizer build reports on standard error; ThreadSanitizer goes on after
// its report, and would end with its own code only if exit ran to its end.
void ExpectNoSanitizerReport(const ShowEnd& end, const std::string& what) {
  EXPECT_EQ(end.err.find("Sanitizer"), std::string::npos) << what << "\n" << end.err;
}

void ExpectTheReport(const ShowEnd& end, const std::string& what);

// A show that lost its display: code 6 when there was none to start on, or
// the report and code 0.
void ExpectNoDisplayOrTheReport(const ShowEnd& end, const std::string& what) {
  if (end.code == 6) {
    EXPECT_EQ(end.out, "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE\n") << what;
    ExpectNoSanitizerReport(end, what);
  } else {
    ExpectTheReport(end, what);
  }
}

void ExpectTheReport(const ShowEnd& end, const std::string& what) {
  ExpectNoSanitizerReport(end, what);
  EXPECT_EQ(end.code, 0) << what << "\n" << end.out;
  EXPECT_NE(end.out.find("still time left 2 chew some shrooms.. \n vyr - tamsel final release\n"), std::string::npos)
      << what << "\n"
      << end.out;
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

// The card holds the program at most two pages ahead of the display, as a
// real flip queue does: drawing frames nobody sees costs nothing. The report's
// average is then at most the display's 60 a second (and a few of the queue),
// and the same seconds of show cost a fraction of the unpaced processor time.
TEST(VyrProgram, InAWindowTheShowIsPacedByTheDisplay) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  const ShowEnd paced = RunInAWindow(x, "", std::chrono::seconds(6));
  const ShowEnd unpaced = RunInAWindow(x, "--unpaced", std::chrono::seconds(6));
  ExpectTheReport(paced, "paced");
  ExpectTheReport(unpaced, "unpaced");
  const std::size_t at = paced.out.find(" average:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(std::stod(paced.out.substr(at + 9)), 65.0) << paced.out;
  EXPECT_LT(paced.processorSeconds, 0.5 * unpaced.processorSeconds)
      << paced.processorSeconds << " s paced, " << unpaced.processorSeconds << " s unpaced";
}

// A tap of Escape (pressed and released within a few milliseconds, both
// between two looks of the show at its keys) ends the show every time.
TEST(VyrProgram, InAWindowATapOfEscapeEndsTheShow) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  for (int run = 0; run < 5; ++run) {
    ExpectTheReport(RunInAWindow(x, "", std::chrono::seconds(1), "dummy", Ending::TapEscape),
                    "run " + std::to_string(run));
    if (HasFailure()) break;
  }
}

// The window's connection killed from outside (as the X server going away
// would break it): the show sees a closed window and ends through its own
// shutdown with the report and code 0, while its main loop was drawing. Run
// under AddressSanitizer and ThreadSanitizer too.
TEST(VyrProgram, InAWindowKilledFromOutsideTheShowEndsWithTheReport) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  for (int run = 0; run < 3; ++run) {
    ExpectTheReport(
        RunInAWindow(x, run == 1 ? "vsync mblur" : "", std::chrono::seconds(2), "dummy", Ending::KillWindow),
        "run " + std::to_string(run));
    if (HasFailure()) break;
  }
}

// The display lost at any moment from the first connection on, while the
// window opens as well as once it shows: vyr ends within seconds, with the
// report and code 0, or with code 6 when there was no display to start on;
// never by a signal, never hanging. The connection goes through a proxy that
// breaks every connection of the program once the given number of bytes has
// passed (the figures fall, on Debian 12's SDL under Xvfb, in the
// connection's set-up, SDL's video start-up, the window opening and its first
// pictures; the whole start-up is some 54 000 bytes), or, with 0, a second
// after the window showed.
TEST(VyrProgram, InAWindowKilledAtAnyMomentEndsWithinSeconds) {
  VirtualDisplay x;
  if (!x.Available() || !ProgramAvailable("python3")) GTEST_SKIP() << "Xvfb, xdotool and python3 are needed";
  const std::string proxy = std::to_string(400 + getpid() % 500);
  for (int cut : {2'000, 12'000, 20'500, 22'500, 30'000, 40'000, 47'000, 50'000, 53'500, 55'000, 0}) {
    fs::path dir = fs::temp_directory_path() / ("vyr-cut-" + std::to_string(getpid()) + "-" + std::to_string(cut));
    fs::create_directories(dir);
    const std::string d = dir.string();
    RunCommand(VYR_SOURCE_DIR "/tests/support/x_cut_proxy.py " + x.Name().substr(1) + " " + proxy + " " +
               std::to_string(cut) + " >" + d + "/ready 2>/dev/null & echo $! >" + d + "/proxy");
    for (int i = 0; i < 100 && FileBytes(d + "/ready").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RunCommand("sh -c 'cd " VYR_BUILD_DIR " && DISPLAY=:" + proxy + " SDL_AUDIODRIVER=dummy " + Vyr + " </dev/null >" +
               d + "/out 2>" + d + "/err & echo $! >" + d + "/pid; wait $!; echo $? >" + d + "/code.new; mv " + d +
               "/code.new " + d + "/code' >/dev/null 2>&1 &");
    if (cut == 0) {
      for (int i = 0; i < 300 && !fs::exists(dir / "code"); ++i) {
        if (RunCommand(x.Environment() + "xdotool search --name '^vyr$' >/dev/null 2>&1").code == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      std::this_thread::sleep_for(std::chrono::seconds(1));
      RunCommand("kill -USR1 $(cat " + d + "/proxy)");
    }
    // A show that was not cut short runs for minutes: 30 s is a hang.
    for (int i = 0; i < 300 && !fs::exists(dir / "code"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RunCommand("kill $(cat " + d + "/proxy) 2>/dev/null");
    const std::string what = "cut after " + std::to_string(cut) + " bytes";
    if (!fs::exists(dir / "code")) {
      RunCommand("kill -9 $(cat " + d + "/pid) 2>/dev/null");
      ADD_FAILURE() << what << ": still running after 30 s";
      continue;
    }
    ExpectNoDisplayOrTheReport({FileBytes(d + "/out"), std::stoi(FileBytes(d + "/code")), FileBytes(d + "/err")}, what);
    fs::remove_all(dir);
  }
}

// The X server itself killed at moments from vyr's start on, through the
// connection's set-up, SDL's video start, the window's opening and its first
// pictures (on Debian 12's SDL and Mesa all within 100 ms or so): vyr ends
// with code 6 or with the report and code 0, never by a signal.
TEST(VyrProgram, TheDisplayServerKilledWhileVyrStartsEndsWithCode6Or0) {
  if (!ProgramAvailable("Xvfb") || !ProgramAvailable("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  for (int repeat = 0; repeat < 2; ++repeat)
    for (int ms : {0, 10, 20, 30, 40, 45, 50, 55, 60, 65, 70, 75, 80, 90, 100, 120, 150, 200, 300, 500}) {
      VirtualDisplay x;
      ASSERT_TRUE(x.Available());
      const fs::path dir =
          fs::temp_directory_path() / ("vyr-xkill-" + std::to_string(getpid()) + "-" + std::to_string(ms));
      fs::create_directories(dir);
      const std::string d = dir.string();
      RunCommand("sh -c 'cd " VYR_BUILD_DIR " && " + x.Environment() + "SDL_AUDIODRIVER=dummy " + Vyr +
                 " </dev/null >" + d + "/out 2>" + d + "/err & echo $! >" + d + "/pid; wait $!; echo $? >" + d +
                 "/code.new; mv " + d + "/code.new " + d + "/code' >/dev/null 2>&1 &");
      // The moment of the kill, not a wait for something.
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      x.Kill();
      for (int i = 0; i < 300 && !fs::exists(dir / "code"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::string what = "killed " + std::to_string(ms) + " ms after the start";
      if (!fs::exists(dir / "code")) {
        RunCommand("kill -9 $(cat " + d + "/pid) 2>/dev/null");
        ADD_FAILURE() << what << ": still running after 30 s";
        continue;
      }
      const ShowEnd end{FileBytes(d + "/out"), std::stoi(FileBytes(d + "/code")), FileBytes(d + "/err")};
      EXPECT_LT(end.code, 128) << what << ": ended by signal " << end.code - 128;
      ExpectNoDisplayOrTheReport(end, what);
      fs::remove_all(dir);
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
