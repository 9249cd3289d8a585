// The whole show, start to end, on the offline host: each run happens in a
// child process (it ends the program) and leaves its console text in a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/frame_clock.h"
#include "display/display.h"
#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/frame_pass.h"
#include "driver/options.h"
#include "driver/sequencer.h"
#include "driver/startup.h"
#include "host/host.h"
#include "music/music.h"
#include "platform/keyboard.h"

namespace fs = std::filesystem;

namespace {

class ShowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // forked child shares this SetUp
    dir = fs::temp_directory_path() / ("vyr-run-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    for (const char* data : {"system.xm", "vyr.dat"})
      fs::copy_file(fs::path(VYR_BUILD_DIR) / data, dir / data, fs::copy_options::overwrite_existing);
    console = dir / "console.txt";
    input = dir / "input.txt";
    std::ofstream(input) << "\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  // In the child: the offline host, the given card and the given words.
  void Prepare(const VideoCardConfig& card, const std::vector<const char*>& words = {}) {
    fs::current_path(dir);
    ConsoleOut = std::fopen(console.c_str(), "w");
    std::freopen(input.c_str(), "r", stdin);
    StartHost(HostKind::Offline);
    ConfigureVideoCard(card);
    std::vector<const char*> argv = {"vyr"};
    argv.insert(argv.end(), words.begin(), words.end());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
    RunStartupSteps();
    AfterFramePass = OfflineAdvanceFrame;
  }

  std::string Console() {
    std::ifstream in(console);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir, console, input;
};

const char* const Report =
    "\n vyr - tamsel final release\n\n credits:\n\n code/3d/2d dravik\n logos      pelmar\n xm         sarvon\n\n "
    "average:";

TEST_F(ShowRun, HelpPrintsSixLinesAndStartsNothing) {
  EXPECT_EXIT(
      {
        Prepare(VideoCardConfig{}, {"mblur", "/HELP"});
        RunDemo();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Console(),
            "\n vyr - tamsel final release\n\n"
            " mblur      : ACTIVATE MOTION BLURRING (VESA 2.0 ONLY)\n"
            " vsync      : WAIT FOR VERTICAL SYNC (VESA 2.0 ONLY)\n"
            " allow16bit : ALLOW 16BIT-MIDAS-OUTPUT\n");
}

TEST_F(ShowRun, EachVideoStartupFailureEndsWithItsMessageAndCode6) {
  struct Case {
    VideoCardConfig card;
    const char* message;
  } cases[3];
  cases[0].card.vbePresent = false;
  cases[0].message = "NO VESA BIOS AVAILABLE";
  cases[1].card.hasMode111 = false;
  cases[1].message = "VESAMODE 111h (640x480x16Bit) NOT FOUND";
  cases[2].card.modeSetFails = true;
  cases[2].message = "UNABLE TO INITIALIZE VESAMODE 111h (640x480x16Bit)";
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          Prepare(c.card);
          RunDemo();
        },
        ::testing::ExitedWithCode(6), "");
    EXPECT_EQ(Console(), std::string("still time left 2 chew some shrooms.. ") + c.message + "\n");
  }
}

// A music error ends the program after its line with code 3, not 0: the
// show did not play.
TEST_F(ShowRun, MusicErrorsReportTheirNumberAndTextAndEndWithCode3) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* console;
  } cases[] = {
      {"missing module", [this] { fs::remove(dir / "system.xm"); }, "*** MIDAS error #13:   Unable to open file\n"},
      {"not a module", [this] { std::ofstream(dir / "system.xm") << "this is not music"; },
       "*** MIDAS error #15:   Invalid module file\n"},
      {"no device", [] { ConfigureSoundCard({.deviceUnavailable = true}); },
       "*** MIDAS error #40:   Device is not available\n"},
      {"setup failed", [] { ConfigureSoundCard({.setup = SoundCardConfig::Setup::Fails}); },
       "MIDASconfig failed!\n*** MIDAS error #40:   Device is not available\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          Prepare(VideoCardConfig{});
          c.arrange();
          RunDemo();
        },
        ::testing::ExitedWithCode(3), "")
        << c.name;
    EXPECT_EQ(Console(), c.console) << c.name;
  }
}

TEST_F(ShowRun, CancelledSetupWithNoErrorWaitsForEnterAndGoesOn) {
  EXPECT_EXIT(
      {
        Prepare(VideoCardConfig{});
        ConfigureSoundCard({.setup = SoundCardConfig::Setup::Skipped});
        StartShow();
        std::fputs("[started]", ConsoleOut);
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Console(),
            "MIDASconfig failed!\n*** MIDAS error #0:   OK\nPress ENTER...\n"
            "still time left 2 chew some shrooms.. [started]");
}

TEST_F(ShowRun, AnErrorLeftByStartupIsReportedAndStartupGoesOn) {
  EXPECT_EXIT(
      {
        Prepare(VideoCardConfig{});
        ConfigureSoundCard({.startupFails = true, .deviceUnavailable = true});
        RunDemo();
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(Console(),
            "*** MIDAS error #37:   Out of system resources\n"
            "*** MIDAS error #40:   Device is not available\n");
}

// "mblur" and "vsync" reach the display after the video start-up: on a card
// with three pages, "vsync" gives up the third and "mblur" turns the blur on.
TEST_F(ShowRun, MblurAndVsyncSetTheDisplayFlags) {
  struct Case {
    std::vector<const char*> words;
    const char* flags;
  } cases[] = {
      {{}, "[blur 0 triple 1 letterbox 1]"},
      {{"vsync"}, "[blur 0 triple 0 letterbox 1]"},
      {{"mblur"}, "[blur 1 triple 1 letterbox 1]"},
      {{"-MBLUR", "/vsync"}, "[blur 1 triple 0 letterbox 1]"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          Prepare(VideoCardConfig{}, c.words);
          StartShow();
          std::fprintf(ConsoleOut, "[blur %d triple %d letterbox %d]", MotionBlur, TripleBuffer, Letterbox);
          EndProgram(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Console(), std::string("still time left 2 chew some shrooms.. ") + c.flags) << c.flags;
  }
}

// Escape is seen after the frame being drawn; shutdown and the report follow.
TEST_F(ShowRun, EscapeEndsTheShowWithShutdownAndReport) {
  EXPECT_EXIT(
      {
        Prepare(VideoCardConfig{});
        static int frames = 0;
        AfterFramePass = [] {
          OfflineAdvanceFrame();
          if (++frames == 120) KeyboardControllerReceive(0x01);
        };
        RunDemo();
      },
      ::testing::ExitedWithCode(0), "");
  // 120 frames, 120 ticks: the offline host gives one tick per frame.
  EXPECT_EQ(Console(), std::string("still time left 2 chew some shrooms.. ") + Report + "60.00 fps\n\n");
}

// Without vyr.dat the show plays on with empty pictures, as it was built to,
// but the end says what was missing and the exit code is 4, not 0.
TEST_F(ShowRun, AShowWithoutItsDataNamesWhatWasMissingAndEndsWithCode4) {
  fs::remove(dir / "vyr.dat");
  EXPECT_EXIT(
      {
        Prepare(VideoCardConfig{});
        static int frames = 0;
        AfterFramePass = [] {
          OfflineAdvanceFrame();
          if (++frames == 60) KeyboardControllerReceive(0x01);
        };
        RunDemo();
      },
      ::testing::ExitedWithCode(4),
      "vyr: found neither in vyr.dat nor as files: all/up\\.dvk, all/down\\.dvk, qorb/qorb\\.dvk, ");
  EXPECT_EQ(Console(), std::string("still time left 2 chew some shrooms.. ") + Report + "60.00 fps\n\n");
}

// The song drives every scene in order and the show ends 601 ticks into the last.
TEST_F(ShowRun, TheSongPlaysEveryCueAndTheShowEndsAfterTheClosingScene) {
  EXPECT_EXIT(
      {
        Prepare(VideoCardConfig{});
        static SceneProcedure last = nullptr;
        static int switches = 0;
        AfterFramePass = [] {
          OfflineAdvanceFrame();
          if (SceneProc != last) ++switches;
          last = SceneProc;
        };
        StartShow();
        while (!RunFramePass().ended) AfterFramePass();
        std::fprintf(ConsoleOut, "[%d scenes, closing ran %d ticks, mode %u]", switches, SceneTicks.load(),
                     CurrentVideoMode());
        ShutDown();
        std::fprintf(ConsoleOut, "[mode %u]", CurrentVideoMode());
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Console(), "still time left 2 chew some shrooms.. [8 scenes, closing ran 601 ticks, mode 273][mode 3]");
}

// A start scene (vyr --scene) draws from the first frame with the song at the
// place where its cue fires, and the show runs on from there to its end.
TEST_F(ShowRun, AStartSceneDrawsFirstWithTheSongAtItsCue) {
  const struct {
    int scene;
    const char* console;
  } cases[] = {
      {3, "[scene 3 at 13.0]"},
      {8, "[scene 8 at 68.32][closing ran 601 ticks]"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          Prepare(VideoCardConfig{});
          StartScene = c.scene;
          StartShow();
          bool done = RunFramePass().ended;
          std::fprintf(ConsoleOut, "[scene %d at %u.%u]", SceneNumber(SceneProc), SongStatus.Position, SongStatus.Row);
          if (c.scene == 8) {
            while (!done) {
              AfterFramePass();
              done = RunFramePass().ended;
            }
            std::fprintf(ConsoleOut, "[closing ran %d ticks]", SceneTicks.load());
          }
          EndProgram(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Console(), std::string("still time left 2 chew some shrooms.. ") + c.console) << c.scene;
  }
}

}  // namespace
