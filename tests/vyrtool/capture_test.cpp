// What capture and frame make and leave behind: temporary files that never
// meet the user's, nothing after an interrupt, exit 1 when the music fails or
// the song cannot reach a scene, and the band scaled by whole pixels.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "writers/xm_writer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string Build = VYR_BUILD_DIR;
const std::string Tool = Build + "/vyrtool";

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vyrtool-capture-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  CommandResult Run(const std::string& arguments, const std::string& err = "/dev/null") {
    return RunCommand("cd " + dir.string() + " && " + Tool + " " + arguments + " --data " + Build + " 2>" + err);
  }
  std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }
  fs::path dir;
};

bool HaveFfmpeg() { return ProgramAvailable("ffmpeg") && ProgramAvailable("ffprobe"); }

// Files named as the temporary files once were, beside the output, stay as
// they are, and the named WAV is written.
TEST_F(Capture, TemporaryFilesNeverMeetTheUsersFiles) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed";
  std::ofstream(dir / "show.video.mkv") << "mine";
  std::ofstream(dir / "show.audio.wav") << "also mine";
  ASSERT_EQ(Run("capture show.mp4 --from 10 --frames 30").code, 0);
  ASSERT_EQ(Run("capture show.mkv --wav show.audio.wav.wav --frames 30").code, 0);
  EXPECT_EQ(FileBytes((dir / "show.video.mkv").string()), "mine");
  EXPECT_EQ(FileBytes((dir / "show.audio.wav").string()), "also mine");
  EXPECT_EQ(fs::file_size(dir / "show.audio.wav.wav"), 44u + 30 * 735 * 4);
  EXPECT_EQ(Entries(dir),
            (std::set<std::string>{"show.video.mkv", "show.audio.wav", "show.mp4", "show.mkv", "show.audio.wav.wav"}));
}

// A show word in any spelling is a show word, never the output's name.
TEST_F(Capture, ShowWordsAreNeverTakenForTheOutput) {
  CommandResult r = Run("capture /MBLUR -VSync --frames 2 --digest");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("frames 2 ticks 2\n"), std::string::npos) << r.out;
  EXPECT_TRUE(Entries(dir).empty());
  EXPECT_FALSE(fs::exists("/MBLUR.video.mkv"));
}

// Starts vyrtool with the arguments in the folder, its output thrown away.
pid_t StartTool(const std::vector<std::string>& arguments, const fs::path& folder) {
  std::vector<const char*> argv = {Tool.c_str()};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, Tool.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Words, so that pack has some seconds of work: its temporary file lives
// while the archive is written and read back.
std::string ManyWords(std::size_t words) {
  std::string text;
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < words; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += std::to_string(seed >> 20) + (i % 13 ? " " : "\n");
  }
  return text;
}

// Every signal that ends a program from the terminal or from outside, while
// capture records or pack writes: the temporary files are removed, ffmpeg is
// ended, an archive there before stays whole, and the tool ends as the signal
// ends a program (without a core file: it stopped on purpose).
TEST_F(Capture, EveryTerminalSignalLeavesNoFileBehind) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed";
  const std::string words = ManyWords(3000000);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(dir);
    fs::create_directories(dir / "rec");
    const std::string out = (dir / "rec" / "out.mp4").string(), wav = (dir / "rec" / "out.wav").string();
    const pid_t capture = StartTool({"capture", out, "--wav", wav, "--data", Build}, dir);
    ASSERT_GT(capture, 0);
    // Once its temporary files are there (the video's, the sound's and the
    // output's), and a moment later.
    for (int wait = 0; wait < 600 && Entries(dir / "rec").size() < 3; ++wait) usleep(100000);
    EXPECT_EQ(Entries(dir / "rec").size(), 3u);
    sleep(1);
    kill(capture, signal);
    int status = 0;
    ASSERT_EQ(waitpid(capture, &status, 0), capture);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal && !WCOREDUMP(status)) << "capture " << status;
    EXPECT_TRUE(Entries(dir / "rec").empty());
    // "[r]ec" matches the folder's name, but not pgrep's own shell.
    EXPECT_NE(RunCommand("pgrep -f '" + dir.string() + "/[r]ec/'").code, 0) << "an ffmpeg of the capture runs on";

    // pack, while its temporary file exists; a run that ends before the
    // signal arrives is tried again.
    fs::create_directories(dir / "pack");
    std::ofstream(dir / "pack" / "words.txt") << words;
    std::ofstream(dir / "pack" / "small.txt") << "small";
    ASSERT_EQ(RunCommand("cd " + (dir / "pack").string() + " && " + Tool + " pack out.zip small.txt").code, 0);
    const std::string old = FileBytes((dir / "pack" / "out.zip").string());
    bool signalled = false;
    for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
      const pid_t slow = StartTool({"pack", "out.zip", "words.txt"}, dir / "pack");
      ASSERT_GT(slow, 0);
      auto temporary = [&] {
        for (const std::string& e : Entries(dir / "pack"))
          if (e.rfind(".out.zip.", 0) == 0) return true;
        return false;
      };
      for (int wait = 0; wait < 20000 && !temporary() && waitpid(slow, &status, WNOHANG) == 0; ++wait) usleep(1000);
      kill(slow, signal);
      ASSERT_EQ(waitpid(slow, &status, 0), slow);
      signalled = WIFSIGNALED(status);
      if (!signalled) continue;
      EXPECT_TRUE(WTERMSIG(status) == signal && !WCOREDUMP(status)) << "pack " << status;
      EXPECT_EQ(Entries(dir / "pack"), (std::set<std::string>{"out.zip", "small.txt", "words.txt"}));
      const std::string now = FileBytes((dir / "pack" / "out.zip").string());
      EXPECT_TRUE(now == old ||
                  RunCommand("unzip -tq " + (dir / "pack" / "out.zip").string() + " >/dev/null").code == 0);
    }
    EXPECT_TRUE(signalled) << "pack always ended before the signal came";
  }
}

// ffmpeg that stops early (a full disk, a missing codec), even with exit
// status 0: capture says so, exits with 1 instead of dying of SIGPIPE, and
// removes its temporary files.
TEST_F(Capture, AFailingFfmpegIsAnErrorWithNothingLeft) {
  const struct {
    const char* script;
    const char* message;  // what standard error starts with
  } cases[] = {
      {"exit 3", "vyrtool capture: out/x.mp4: ffmpeg failed (exit status 3)\n"},
      {"head -c 100000 >/dev/null; exit 0",
       "vyrtool capture: out/x.mp4: ffmpeg ended (exit status 0) before it took frame "},
  };
  fs::create_directory(dir / "bin");
  fs::create_directory(dir / "out");
  for (const auto& c : cases) {
    std::ofstream(dir / "bin" / "ffmpeg") << "#!/bin/sh\n" << c.script << "\n";
    fs::permissions(dir / "bin" / "ffmpeg", fs::perms::owner_all);
    CommandResult r = RunCommand("cd " + dir.string() + " && PATH=" + (dir / "bin").string() + ":$PATH " + Tool +
                                 " capture out/x.mp4 --frames 600 --data " + Build + " 2>err.txt");
    EXPECT_EQ(r.code, 1) << c.script;
    const std::string err = FileBytes((dir / "err.txt").string());
    EXPECT_EQ(err.substr(0, std::strlen(c.message)), c.message) << c.script;
    EXPECT_TRUE(err.ends_with("\n") && err.find('\n') == err.size() - 1) << err;
    EXPECT_TRUE(Entries(dir / "out").empty()) << c.script;
  }
}

// ffmpeg that misbehaves another way: one that stops reading, with and
// without heeding SIGTERM, and one that exits 0 having written nothing. A
// signal ends capture all the same (ffmpeg killed after its grace time when
// it ignores SIGTERM), an ffmpeg's success without its file is a failure, and
// every temporary file is removed while a video there before stays as it was.
TEST_F(Capture, AMisbehavingFfmpegNeverHoldsCaptureOrReplacesTheVideo) {
  // A stand-in that would hold on for minutes, its command line this run's own.
  const std::string stuck = "sleep 120." + std::to_string(getpid());
  const struct {
    const char* what;
    std::string script;
    bool signalled;       // SIGTERM sent once the temporary files are there
    const char* message;  // what standard error starts with, when not signalled
  } cases[] = {
      {"stops reading", "exec " + stuck, true, nullptr},
      {"stops reading and ignores SIGTERM", "trap '' TERM\n" + stuck, true, nullptr},
      {"reads all and writes nothing", "cat >/dev/null; exit 0", false,
       "vyrtool capture: out/x.mp4: ffmpeg ended (exit status 0) without writing its file\n"},
      // The encoder's file written (its input is the picture), the video not (its input is /dev/null).
      {"writes the picture but not the video", "for last; do :; done; cat >\"$last\"", false,
       "vyrtool capture: out/x.mp4: ffmpeg ended (exit status 0) without writing its file\n"},
  };
  fs::create_directory(dir / "bin");
  fs::create_directory(dir / "out");
  const std::string old(100000, 'v');
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir / "bin" / "ffmpeg") << "#!/bin/sh\n" << c.script << "\n";
    fs::permissions(dir / "bin" / "ffmpeg", fs::perms::owner_all);
    std::ofstream(dir / "out" / "x.mp4") << old;
    if (c.signalled) {
      const pid_t capture = StartTool({"capture", "out/x.mp4", "--frames", "600", "--data", Build}, dir);
      ASSERT_GT(capture, 0);
      for (int wait = 0; wait < 600 && Entries(dir / "out").size() < 4; ++wait) usleep(100000);
      EXPECT_EQ(Entries(dir / "out").size(), 4u);
      kill(capture, SIGTERM);
      int status = 0;
      // A guard against a hang: the grace time is a few seconds.
      for (int wait = 0; wait < 300 && waitpid(capture, &status, WNOHANG) == 0; ++wait) usleep(100000);
      if (kill(capture, 0) == 0 && waitpid(capture, &status, WNOHANG) == 0) {
        ADD_FAILURE() << "capture still runs 30 s after SIGTERM";
        kill(capture, SIGKILL);
        waitpid(capture, &status, 0);
      }
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
      EXPECT_NE(RunCommand("pgrep -f '^" + stuck + "$'").code, 0) << "the stuck ffmpeg runs on";
    } else {
      CommandResult r = RunCommand("cd " + dir.string() + " && " + Tool + " capture out/x.mp4 --frames 30 --data " +
                                   Build + " 2>err.txt");
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(FileBytes((dir / "err.txt").string()), c.message);
    }
    EXPECT_EQ(Entries(dir / "out"), std::set<std::string>{"x.mp4"});
    EXPECT_TRUE(FileBytes((dir / "out" / "x.mp4").string()) == old);
  }
  setenv("PATH", path.c_str(), 1);
}

// A range past the show's end is refused before any work, naming the show's
// last frame: nothing is drawn (no scene is announced) and nothing is made.
// The last frame itself is in range.
TEST_F(Capture, ARangePastTheShowsEndIsRefusedBeforeAnyWork) {
  CommandResult whole = Run("capture --wav whole.wav");
  ASSERT_EQ(whole.code, 0);
  const std::size_t at = whole.out.rfind("frames ");
  ASSERT_NE(at, std::string::npos) << whole.out;
  const long long last = std::stoll(whole.out.substr(at + 7)) - 1;
  fs::remove(dir / "whole.wav");
  const std::string ends = "vyrtool capture: the show ends at frame " + std::to_string(last) + ": frame ";
  const struct {
    std::string arguments;
    long long past;  // the first frame asked for past the end
  } cases[] = {
      {"capture late.mp4 --from 20000", 20000},
      {"capture --wav late.wav --from 20000", 20000},
      {"capture --wav late.wav --from " + std::to_string(last + 1), last + 1},
      {"capture --wav late.wav --from " + std::to_string(last - 9) + " --frames 11", last + 1},
      {"capture --wav late.wav --frames " + std::to_string(last + 2), last + 1},
  };
  for (const auto& c : cases) {
    if (c.arguments.find(".mp4") != std::string::npos && !HaveFfmpeg()) continue;
    CommandResult r = Run(c.arguments, (dir / "err.txt").string());
    EXPECT_EQ(r.code, 1) << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
    EXPECT_EQ(FileBytes((dir / "err.txt").string()), ends + std::to_string(c.past) + " is past its end\n")
        << c.arguments;
    EXPECT_EQ(Entries(dir), std::set<std::string>{"err.txt"}) << c.arguments;
  }
  CommandResult edge = Run("capture --wav edge.wav --from " + std::to_string(last - 9) + " --frames 10");
  EXPECT_EQ(edge.code, 0);
  EXPECT_EQ(fs::file_size(dir / "edge.wav"), 44u + 10 * 735 * 4);
}

// A valid module whose one order plays and starts over never reaches the
// credits' cue: the tools stop and say so instead of running forever.
TEST_F(Capture, ASongThatNeverReachesTheNextCueStopsTheTools) {
  XmModule module;
  module.channels = 2;
  module.orders = {0};
  module.patterns.resize(1);
  module.patterns[0].rows = 16;
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildXm(module, bytes, error)) << error;
  std::ofstream(dir / "system.xm", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  fs::copy_file(Build + "/vyr.dat", dir / "vyr.dat");
  const std::string cue =
      "system.xm: the song ends or loops before the cue of scene 2 (position 5), so the show cannot go on\n";
  for (const std::string& command : {std::string("capture --wav s.wav"), std::string("frame 0 --scene 8 -o x.png"),
                                     std::string("frame 100000 -o x.png")}) {
    // Bounded, so that a tool that would run forever fails instead of hanging.
    CommandResult r =
        RunCommand("cd " + dir.string() + " && timeout 300 " + Tool + " " + command + " --data . 2>err.txt");
    EXPECT_EQ(r.code, 1) << command;
    const std::string err = FileBytes((dir / "err.txt").string());
    EXPECT_EQ(err, "vyrtool " + command.substr(0, command.find(' ')) + ": " + cue) << command;
  }
  EXPECT_FALSE(fs::exists(dir / "s.wav"));
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

// The show ends its own run when the module is damaged; a tool that has made
// nothing says so with exit 1, and the show's loading line is never printed.
// The offline sound is exact: the mixer adds no random dither, so two runs
// write the same bytes.
TEST_F(Capture, TheSoundIsTheSameOnEveryRun) {
  ASSERT_EQ(Run("capture --wav a.wav --frames 120").code, 0);
  ASSERT_EQ(Run("capture --wav b.wav --frames 120").code, 0);
  const std::string a = FileBytes((dir / "a.wav").string());
  EXPECT_EQ(a.size(), 44u + 120u * 735u * 4u);
  EXPECT_TRUE(a == FileBytes((dir / "b.wav").string()));
}

TEST_F(Capture, ToolsFailWhenTheMusicFails) {
  std::ofstream(dir / "system.xm", std::ios::binary) << std::string(600, 'Z');
  fs::copy_file(Build + "/vyr.dat", dir / "vyr.dat");
  for (const std::string command : {"capture --frames 5 --digest", "frame 3 -o x.png", "bench --frames 2"}) {
    CommandResult r = RunCommand("cd " + dir.string() + " && " + Tool + " " + command + " --data . 2>err.txt");
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_EQ(FileBytes((dir / "err.txt").string()), "*** MIDAS error #15:   Invalid module file\nvyrtool " +
                                                         command.substr(0, command.find(' ')) +
                                                         ": the show stopped while starting (see the message above)\n")
        << command;
  }
  fs::copy_file(Build + "/system.xm", dir / "system.xm", fs::copy_options::overwrite_existing);
  CommandResult r = RunCommand("cd " + dir.string() + " && " + Tool + " frame 3 -o x.png --data . 2>err.txt");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(FileBytes((dir / "err.txt").string()), "");
}

// RGB triples of a PNG, through ffmpeg (8-bit RGB to rgb24 is a plain copy).
std::string PngRgb(const fs::path& png) {
  const fs::path raw = png.string() + ".rgb";
  RunCommand("ffmpeg -v error -y -i " + png.string() + " -f rawvideo -pix_fmt rgb24 " + raw.string());
  return FileBytes(raw.string());
}

// --size 1920x1080: the 640 x 360 band of the screen, each pixel three times
// across and down; checked against the whole screen of the same tick.
TEST_F(Capture, TheBandScaledByWholePixels) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg decodes the pictures";
  constexpr int Tick = 400;  // the logo on its grey band
  ASSERT_EQ(Run("frame " + std::to_string(Tick) + " -o screen.png").code, 0);
  ASSERT_EQ(Run("capture --size 1920x1080 --png-dir big --from " + std::to_string(Tick) + " --frames 1").code, 0);
  const std::string screen = PngRgb(dir / "screen.png");
  const std::string big = PngRgb(dir / "big" / ("frame000" + std::to_string(Tick) + ".png"));
  ASSERT_EQ(screen.size(), 640u * 480 * 3);
  ASSERT_EQ(big.size(), 1920u * 1080 * 3);
  std::string expected(big.size(), '\0');
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      const int sx = x * 640 / 1920, sy = 60 + y * 360 / 1080;
      for (int c = 0; c < 3; ++c) expected[(y * 1920 + x) * 3 + c] = screen[(sy * 640 + sx) * 3 + c];
    }
  EXPECT_TRUE(big == expected);
}

TEST_F(Capture, FrameTakesATickTwiceWithAScene) {
  CommandResult r = Run("frame 5 5 --scene 2 -o x%d.png");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out, (dir / "x5.png").string() + "\n" + (dir / "x5.png").string() + "\n");
  EXPECT_TRUE(fs::exists(dir / "x5.png"));
}

}  // namespace
