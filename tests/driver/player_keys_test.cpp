// vyr's player keys, driven as a user would: in a window on a virtual X
// server, with xdotool.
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

const std::string Vyr = std::getenv("VYR_PROGRAM") ? std::getenv("VYR_PROGRAM") : VYR_BUILD_DIR "/vyr";

struct Saved {
  std::string file;  // the picture, in the run's folder
  int scene = 0, tick = -1;
};

// vyr in a window, started in a folder of its own (its pictures land there;
// the data are read beside the program).
class PlayerRun {
 public:
  PlayerRun(const VirtualDisplay& x, const std::string& words) : env_(x.Environment() + "SDL_AUDIODRIVER=dummy ") {
    static int runs = 0;
    dir_ = fs::temp_directory_path() / ("vyr-player-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
    fs::create_directories(dir_);
    const std::string d = dir_.string();
    RunCommand("sh -c 'cd " + d + " || exit 1; " + env_ + Vyr + " " + words + " </dev/null >out 2>err & echo $! >pid; " +
               "wait $!; echo $? >code.new; mv code.new code' >/dev/null 2>&1 &");
    for (int i = 0; i < 300 && !fs::exists(dir_ / "code"); ++i) {
      if (RunCommand(env_ + "xdotool search --name '^vyr$' >/dev/null 2>&1").code == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~PlayerRun() {
    if (!fs::exists(dir_ / "code")) RunCommand("kill -9 $(cat " + (dir_ / "pid").string() + ") 2>/dev/null");
    fs::remove_all(dir_);
  }

  // Keys as xdotool names them, one after another; then time for the show to
  // serve them.
  void Keys(const std::string& keys, int settleMs = 700) {
    RunCommand(env_ + "xdotool search --name '^vyr$' windowfocus --sync key --delay 60 " + keys + " >/dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  }

  // F12, and what its line on standard error names.
  Saved SaveShown() {
    const std::size_t before = Lines("vyr: saved ");
    Keys("F12", 0);
    for (int i = 0; i < 100 && Lines("vyr: saved ") == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string err = FileBytes((dir_ / "err").string());
    const std::size_t at = err.rfind("vyr: saved ");
    Saved s;
    if (at == std::string::npos) return s;
    char name[64] = {};
    if (std::sscanf(err.c_str() + at, "vyr: saved %63s (scene %d, tick %d)", name, &s.scene, &s.tick) == 3)
      s.file = (dir_ / name).string();
    return s;
  }

  // Escape, and the exit code (-1: still running after a minute).
  int End() {
    RunCommand(env_ + "xdotool search --name '^vyr$' windowfocus --sync keydown Escape >/dev/null 2>&1");
    for (int i = 0; i < 600 && !fs::exists(dir_ / "code"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RunCommand(env_ + "xdotool keyup Escape >/dev/null 2>&1");
    return fs::exists(dir_ / "code") ? std::stoi(FileBytes((dir_ / "code").string())) : -1;
  }

  std::string Out() const { return FileBytes((dir_ / "out").string()); }
  const fs::path& Dir() const { return dir_; }

 private:
  std::size_t Lines(const std::string& prefix) const {
    const std::string err = FileBytes((dir_ / "err").string());
    std::size_t n = 0;
    for (std::size_t at = err.find(prefix); at != std::string::npos; at = err.find(prefix, at + 1)) ++n;
    return n;
  }

  std::string env_;
  fs::path dir_;
};

// vyrtool frame's picture of the scene at the tick.
std::string ToolFrame(const fs::path& dir, int scene, int tick) {
  const std::string out = (dir / ("tool-" + std::to_string(scene) + "-" + std::to_string(tick) + ".png")).string();
  RunCommand(VYR_BUILD_DIR "/vyrtool frame --data " VYR_BUILD_DIR " --scene " + std::to_string(scene) + " " +
             std::to_string(tick) + " -o " + out + " >/dev/null 2>&1");
  return FileBytes(out);
}

// Paused, every seek, scene jump and step shows exactly the frame vyrtool
// frame draws for the scene and tick F12's line names.
TEST(PlayerKeys, AfterASeekF12SavesVyrtoolFramesPicture) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  PlayerRun run(x, "");
  run.Keys("space");
  struct Case {
    const char* keys;
    int scene, tick;  // -1: wherever the keys lead within the scene
  } cases[] = {
      {"ctrl+5", 5, 0},                                   // a scene's start
      {"ctrl+3 period", 3, 1},                            // one step
      {"Next", 4, 0},                                     // Page Down
      {"ctrl+2 Right Right Right Right Right Right", 2, -1},  // the portraits' random smears
      {"ctrl+6 Left", 5, -1},                             // a bar back: the end of the landscape
      {"ctrl+8 shift+Right Prior", 7, 0},                 // a pattern on, then Page Up
  };
  for (const Case& c : cases) {
    run.Keys(c.keys);
    const Saved s = run.SaveShown();
    ASSERT_FALSE(s.file.empty()) << c.keys;
    EXPECT_EQ(s.scene, c.scene) << c.keys;
    if (c.tick >= 0) {
      EXPECT_EQ(s.tick, c.tick) << c.keys;
    }
    const std::string shown = FileBytes(s.file);
    EXPECT_FALSE(shown.empty()) << c.keys;
    EXPECT_TRUE(shown == ToolFrame(run.Dir(), s.scene, s.tick)) << c.keys << ": scene " << s.scene << " tick " << s.tick;
  }
  EXPECT_EQ(run.End(), 0);  // Escape ends a paused show
  EXPECT_NE(run.Out().find(" average:"), std::string::npos);
}

// Paused for a second the picture and the place stand; resumed, the show goes
// on from there.
TEST(PlayerKeys, PauseHoldsThePictureAndResumeGoesOn) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  PlayerRun run(x, "--scene 3");
  run.Keys("space");
  const Saved first = run.SaveShown();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Saved second = run.SaveShown();
  ASSERT_FALSE(first.file.empty());
  EXPECT_EQ(first.scene, 3);
  EXPECT_EQ(second.scene, first.scene);
  EXPECT_EQ(second.tick, first.tick);
  EXPECT_TRUE(FileBytes(first.file) == FileBytes(second.file));
  run.Keys("space", 1000);
  run.Keys("space");
  const Saved resumed = run.SaveShown();
  EXPECT_EQ(resumed.scene, 3);
  EXPECT_GT(resumed.tick, first.tick);
  EXPECT_EQ(run.End(), 0);
}

// L near a scene's end: the scene starts over instead of the next one coming.
TEST(PlayerKeys, LLoopsTheScene) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  PlayerRun run(x, "");
  // A pattern back from the landscape's start: the mushrooms' last, seconds
  // long; looped, and left to play past its end.
  run.Keys("ctrl+5 shift+Left l");
  run.Keys("space");
  const Saved before = run.SaveShown();
  run.Keys("space", 5000);
  run.Keys("space");
  const Saved after = run.SaveShown();
  EXPECT_EQ(before.scene, 4);
  EXPECT_EQ(after.scene, 4);
  EXPECT_LT(after.tick, before.tick);
  EXPECT_EQ(run.End(), 0);
}

// --loop: after the closing the show starts again from the first scene.
TEST(PlayerKeys, LoopOptionPlaysTheShowAgainAfterTheClosing) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  PlayerRun run(x, "--scene 8 --loop");
  std::this_thread::sleep_for(std::chrono::seconds(12));  // the closing runs ten seconds
  run.Keys("space");
  const Saved s = run.SaveShown();
  EXPECT_EQ(s.scene, 1);
  EXPECT_EQ(run.End(), 0);
}

}  // namespace
