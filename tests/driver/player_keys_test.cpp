// vyr's player keys, driven as a user would: in a window on a virtual X
// server, with xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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

const std::string Vyr = std::getenv("VYR_PROGRAM") ? std::getenv("VYR_PROGRAM") : VYR_BUILD_DIR "/vyr";

struct Saved {
  std::string file;  // the picture, in the run's folder
  int scene = 0, tick = -1;
};

// vyr in a window, started in a folder of its own (its pictures land there;
// the data are read beside the program, or from that folder when they are
// copied in first).
class PlayerRun {
 public:
  // earlyKeys: sent the moment the window is on the screen, without waiting
  // for anything else (the show may still be starting).
  PlayerRun(const VirtualDisplay& x, const std::string& words, bool dataInFolder = false,
            const std::string& earlyKeys = "") {
    static int runs = 0;
    dir_ = fs::temp_directory_path() / ("vyr-player-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
    fs::create_directories(dir_);
    // Its own settings folder: the keys that are remembered write there.
    env_ = x.Environment() + "SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + dir_.string() + " ";
    if (dataInFolder)
      for (const char* name : {"vyr.dat", "system.xm"}) fs::copy_file(fs::path(VYR_BUILD_DIR) / name, dir_ / name);
    const std::string d = dir_.string();
    if (!earlyKeys.empty())
      RunCommand(env_ + "xdotool search --sync --onlyvisible --name '^vyr$' windowfocus --sync key " + earlyKeys +
                 " >/dev/null 2>&1 &");
    RunCommand("sh -c 'cd " + d + " || exit 1; " + env_ + Vyr + " " + words +
               " </dev/null >out 2>err & echo $! >pid; " +
               "wait $!; echo $? >code.new; mv code.new code' >/dev/null 2>&1 &");
    // Keys sent once the window is on the screen reach the show, even while
    // it is still starting: it keeps them until it takes keys.
    for (int i = 0; i < 600 && !fs::exists(dir_ / "code"); ++i) {
      if (RunCommand(env_ + "xdotool search --onlyvisible --name '^vyr$' >/dev/null 2>&1").code == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~PlayerRun() {
    if (!fs::exists(dir_ / "code")) RunCommand("kill -9 $(cat " + (dir_ / "pid").string() + ") 2>/dev/null");
    std::error_code ignored;  // a program still ending may write there yet
    fs::remove_all(dir_, ignored);
  }

  // Keys as xdotool names them, one after another, and then until the show
  // has served them all: the player's keys are served in order, so M twice
  // (muted, then on again: two lines) comes after every one of them.
  void Keys(const std::string& keys) {
    const std::size_t before = Lines("vyr: sound ");
    Send(keys + " m m");
    EXPECT_TRUE(WaitForLine("vyr: sound ", before + 1)) << keys << "\n" << Err();
  }
  // Keys sent (so many milliseconds apart), and nothing waited for.
  void Send(const std::string& keys, int delayMs = 60) {
    RunCommand(env_ + "xdotool search --onlyvisible --name '^vyr$' windowfocus --sync key --delay " +
               std::to_string(delayMs) + " " + keys + " >/dev/null 2>&1");
  }

  // xdotool's window commands on vyr's window ("windowminimize --sync").
  void Window(const std::string& command) {
    RunCommand(env_ + "xdotool search --name '^vyr$' " + command + " >/dev/null 2>&1");
  }

  // F12, and what its line on standard error names; sent to the window
  // without giving it the focus, when asked.
  Saved SaveShown(bool focusFirst = true) {
    const std::size_t before = Lines("vyr: saved ");
    if (focusFirst)
      Send("F12");
    else
      Window("key --window %1 F12");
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

  // F12 again and again (up to 20 s) until its line names a place that
  // passes the test: the show goes there in its own time.
  template <typename Test>
  Saved SaveShownWhen(Test test, bool focusFirst = true) {
    Saved s;
    for (int i = 0; i < 80; ++i) {
      s = SaveShown(focusFirst);
      if (test(s)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return s;
  }

  // F12 until three pictures in a row, a quarter second or more apart, name
  // the same place: the picture of a paused show, once its last page is on
  // display (a show merely slow to draw moves on within that time).
  Saved SaveStill(bool focusFirst = true) {
    Saved last = SaveShown(focusFirst);
    int same = 0;
    return SaveShownWhen(
        [&](const Saved& s) {
          // A picture of the show's own (not the black before its first frame).
          same = !s.file.empty() && s.scene == last.scene && s.tick == last.tick ? same + 1 : 0;
          last = s;
          return same >= 2;
        },
        focusFirst);
  }

  // The exit code once the show has ended by itself (-1: still running after
  // a minute).
  int Ended() {
    for (int i = 0; i < 600 && !fs::exists(dir_ / "code"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return fs::exists(dir_ / "code") ? std::stoi(FileBytes((dir_ / "code").string())) : -1;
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
  std::string Err() const { return FileBytes((dir_ / "err").string()); }

  // The window as the X server shows it, as a PNG.
  std::string WindowShot() {
    const std::string out = (dir_ / ("shot-" + std::to_string(shots_++) + ".png")).string();
    RunCommand(env_ + "sh -c 'import -silent -window $(xdotool search --name ^vyr$ | head -n 1) " + out +
               "' >/dev/null 2>&1");
    return FileBytes(out);
  }

  // The window once it shows a picture that stands: two shots alike, a
  // quarter second apart, of more than a few colours (a window not drawn yet
  // is one colour). Up to 10 s.
  std::string SteadyWindowShot() {
    std::string last = WindowShot();
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      const std::string shot = WindowShot();
      if (shot == last && Colours(shot) > 16) return shot;
      last = shot;
    }
    return last;
  }

  // Waits (up to 20 s) until standard error holds more than so many lines
  // that start so.
  bool WaitForLine(const std::string& prefix, std::size_t before) {
    for (int i = 0; i < 400 && Lines(prefix) <= before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Lines(prefix) > before;
  }
  const fs::path& Dir() const { return dir_; }

 private:
  std::size_t Lines(const std::string& prefix) const { return CountLines(prefix); }

 public:
  std::size_t CountLines(const std::string& prefix) const {
    const std::string err = FileBytes((dir_ / "err").string());
    std::size_t n = 0;
    for (std::size_t at = err.find(prefix); at != std::string::npos; at = err.find(prefix, at + 1)) ++n;
    return n;
  }

  // The count of distinct colours in a PNG (0 when it is none).
  std::size_t Colours(const std::string& png) const {
    const std::string file = (dir_ / "colours.png").string();
    std::ofstream(file, std::ios::binary) << png;
    const std::string count = RunCommand("convert '" + file + "' -format %k info: 2>/dev/null").out;
    return count.empty() ? 0 : std::stoul(count);
  }

  std::string env_;
  fs::path dir_;
  int shots_ = 0;
};

// vyrtool frame's picture of the scene at the tick, with the data of a folder.
std::string ToolFrame(const fs::path& dir, int scene, int tick, const std::string& data = VYR_BUILD_DIR) {
  static int frames = 0;
  const std::string out = (dir / ("tool-" + std::to_string(frames++) + ".png")).string();
  RunCommand(VYR_BUILD_DIR "/vyrtool frame --data " + data + " --scene " + std::to_string(scene) + " " +
             std::to_string(tick) + " -o " + out + " >/dev/null 2>&1");
  return FileBytes(out);
}

// The show's data with the logo's picture replaced by the om picture, packed
// as a new vyr.dat in the folder (beside a copy of the song).
void WriteChangedData(const fs::path& folder) {
  const std::string tool = VYR_BUILD_DIR "/vyrtool";
  const std::string archive = VYR_BUILD_DIR "/vyr.dat";
  std::istringstream list(RunCommand(tool + " ls " + archive).out);
  std::string line, names;
  std::getline(list, line);  // the header
  while (std::getline(list, line)) {
    const std::string name = line.substr(line.rfind(' ') + 1);
    const std::string source = name == "qorb/qorb.dvk" ? "om/om.dvk" : name;
    fs::create_directories(folder / fs::path(name).parent_path());
    RunCommand(tool + " cat " + archive + " " + source + " >" + (folder / name).string());
    names += " " + name;
  }
  RunCommand("cd " + folder.string() + " && " + tool + " pack vyr.dat" + names + " >/dev/null");
  fs::copy_file(fs::path(VYR_BUILD_DIR) / "system.xm", folder / "system.xm");
}

// Replaces a file's bytes as an editor would: a new file renamed over it.
void Replace(const fs::path& file, const std::string& bytes) {
  std::ofstream(file.string() + ".new", std::ios::binary) << bytes;
  fs::rename(file.string() + ".new", file);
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
      {"ctrl+5", 5, 0},                                       // a scene's start
      {"ctrl+3 period", 3, 1},                                // one step
      {"Next", 4, 0},                                         // Page Down
      {"ctrl+2 Right Right Right Right Right Right", 2, -1},  // the portraits' random smears
      {"ctrl+6 Left", 5, -1},                                 // a bar back: the end of the landscape
      {"ctrl+8 shift+Right Prior", 7, 0},                     // a pattern on, then Page Up
  };
  for (const Case& c : cases) {
    run.Keys(c.keys);
    const Saved s =
        run.SaveShownWhen([&](const Saved& s) { return s.scene == c.scene && (c.tick < 0 || s.tick == c.tick); });
    ASSERT_FALSE(s.file.empty()) << c.keys;
    EXPECT_EQ(s.scene, c.scene) << c.keys;
    if (c.tick >= 0) {
      EXPECT_EQ(s.tick, c.tick) << c.keys;
    }
    const std::string shown = FileBytes(s.file);
    EXPECT_FALSE(shown.empty()) << c.keys;
    EXPECT_TRUE(shown == ToolFrame(run.Dir(), s.scene, s.tick))
        << c.keys << ": scene " << s.scene << " tick " << s.tick;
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
  const Saved first = run.SaveStill();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Saved second = run.SaveShown();
  ASSERT_FALSE(first.file.empty());
  EXPECT_EQ(first.scene, 3);
  EXPECT_EQ(second.scene, first.scene);
  EXPECT_EQ(second.tick, first.tick);
  EXPECT_TRUE(FileBytes(first.file) == FileBytes(second.file));
  run.Keys("space");
  std::this_thread::sleep_for(std::chrono::seconds(1));  // playing
  run.Keys("space");
  const Saved resumed = run.SaveStill();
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
  const Saved before = run.SaveStill();
  run.Keys("space");
  std::this_thread::sleep_for(std::chrono::seconds(5));  // playing past the scene's end
  run.Keys("space");
  const Saved after = run.SaveStill();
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
  // The closing runs ten seconds; then the logo again.
  const Saved s = run.SaveShownWhen([](const Saved& s) { return s.scene == 1; });
  EXPECT_EQ(s.scene, 1);
  EXPECT_TRUE(FileBytes(s.file) == ToolFrame(run.Dir(), s.scene, s.tick)) << "tick " << s.tick;
  EXPECT_EQ(run.End(), 0);
}

// R reads the data again where the show stands: changed data show at the
// same scene and tick; a cut archive or a missing song leaves the show as it
// was, with a line that says why.
TEST(PlayerKeys, RReadsTheDataAgainAtTheSameTick) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  PlayerRun run(x, "", /*dataInFolder=*/true);
  const fs::path changed = run.Dir() / "changed";
  fs::create_directories(changed);
  WriteChangedData(changed);
  run.Keys("space ctrl+1 Right Right Right Right Right Right Right");  // the logo whole
  const Saved before = run.SaveStill();
  ASSERT_EQ(before.scene, 1);
  ASSERT_TRUE(FileBytes(before.file) == ToolFrame(run.Dir(), 1, before.tick));

  fs::copy_file(changed / "vyr.dat", run.Dir() / "vyr.dat.new");
  fs::rename(run.Dir() / "vyr.dat.new", run.Dir() / "vyr.dat");
  std::size_t lines = run.CountLines("vyr: read ");
  run.Send("r");
  ASSERT_TRUE(run.WaitForLine("vyr: read ", lines)) << run.Err();
  const Saved reread = run.SaveShownWhen([&](const Saved& s) { return FileBytes(s.file) != FileBytes(before.file); });
  EXPECT_EQ(reread.scene, before.scene);
  EXPECT_EQ(reread.tick, before.tick);
  const std::string shown = FileBytes(reread.file);
  EXPECT_FALSE(shown == FileBytes(before.file)) << "tick " << before.tick;
  EXPECT_TRUE(shown == ToolFrame(run.Dir(), 1, before.tick, changed.string()));

  const std::string whole = FileBytes((run.Dir() / "vyr.dat").string());
  const struct {
    const char* what;
    void (*damage)(const fs::path& dir, const std::string& data);
  } damages[] = {
      {"cut in half",
       [](const fs::path& dir, const std::string& data) { Replace(dir / "vyr.dat", data.substr(0, data.size() / 2)); }},
      {"a member's bytes overwritten",
       [](const fs::path& dir, const std::string& data) {
         std::string broken = data;
         for (std::size_t k = 200000; k < 260000; ++k) broken[k] = char(k * 7);
         Replace(dir / "vyr.dat", broken);
       }},
      {"no song",
       [](const fs::path& dir, const std::string& data) {
         Replace(dir / "vyr.dat", data);
         fs::remove(dir / "system.xm");
       }},
  };
  for (const auto& d : damages) {
    d.damage(run.Dir(), whole);
    lines = run.CountLines("vyr: the data were not read again: ");
    run.Send("r");
    EXPECT_TRUE(run.WaitForLine("vyr: the data were not read again: ", lines)) << d.what << "\n" << run.Err();
    const Saved kept = run.SaveShown();
    EXPECT_EQ(kept.tick, before.tick) << d.what;
    EXPECT_TRUE(FileBytes(kept.file) == shown) << d.what;
  }
  EXPECT_EQ(run.End(), 0);
}

// R checks the new files whole before it gives anything up: whatever is wrong
// with them, one line says so and the show goes on as it was; files being
// rewritten while R reads them are either taken whole or refused. Good files
// taken at last replace the old data entirely: the members the first data
// lacked are no longer named at the end.
TEST(PlayerKeys, RRefusesDataTheShowCouldNotReadWhole) {
  VirtualDisplay x;
  if (!x.Available() || !ProgramAvailable("python3")) GTEST_SKIP() << "Xvfb, xdotool and python3 are needed";
  const fs::path good = fs::temp_directory_path() / ("vyr-r-good-" + std::to_string(getpid()));
  fs::create_directories(good);
  for (const char* name : {"vyr.dat", "system.xm"}) fs::copy_file(fs::path(VYR_BUILD_DIR) / name, good / name);
  // Archives made by Python's zipfile: real CRCs and end records.
  const std::string py = "python3 -c 'import sys, zipfile, zlib\n";
  const auto Python = [&](const std::string& body, const fs::path& out) {
    RunCommand(py + body + "' " + (good / "vyr.dat").string() + " " + out.string());
  };
  // The first ten members, cut where the eleventh begins: no end record.
  Python(
      "z = zipfile.ZipFile(sys.argv[1]); at = z.infolist()[10].header_offset\n"
      "open(sys.argv[2], \"wb\").write(open(sys.argv[1], \"rb\").read()[:at])",
      good / "first-ten");
  // 128 MB of zeros in a file of about 130 KB.
  Python(
      "w = zipfile.ZipFile(sys.argv[2], \"w\", zipfile.ZIP_DEFLATED)\n"
      "w.writestr(\"qorb/qorb.dvk\", bytes(128 << 20))",
      good / "bomb");
  // The first ten members as an archive of their own, whole.
  Python(
      "z = zipfile.ZipFile(sys.argv[1]); w = zipfile.ZipFile(sys.argv[2], \"w\", zipfile.ZIP_DEFLATED)\n"
      "for i in z.infolist()[:10]: w.writestr(i.filename, z.read(i))",
      good / "ten");
  // The members whole, one of them with another CRC.
  Python(
      "d = bytearray(open(sys.argv[1], \"rb\").read()); z = zipfile.ZipFile(sys.argv[1])\n"
      "i = z.infolist()[3]; d[i.header_offset + 14] ^= 1\nopen(sys.argv[2], \"wb\").write(d)",
      good / "crc");
  const std::string whole = FileBytes((good / "vyr.dat").string());
  const std::string song = FileBytes((good / "system.xm").string());
  std::string noise(1'800'000, '\0');
  std::uint32_t state = 12345;
  for (char& c : noise) c = char((state = state * 1103515245u + 12345u) >> 24);

  PlayerRun run(x, "--scene 2", /*dataInFolder=*/true);
  const fs::path dat = run.Dir() / "vyr.dat", xm = run.Dir() / "system.xm";
  const struct {
    const char* what;
    std::string data, song;  // the files R finds
    bool sparse = false;     // vyr.dat five sparse gigabytes instead
  } cases[] = {
      {"an empty archive", "", song},
      {"random bytes", noise, song},
      {"hello", "hello", song},
      {"the song as the archive", song, song},
      {"the first ten members", FileBytes((good / "first-ten").string()), song},
      {"a bomb", FileBytes((good / "bomb").string()), song},
      {"a member with another CRC", FileBytes((good / "crc").string()), song},
      {"five sparse gigabytes", "", song, true},
      {"the song cut in half", whole, song.substr(0, song.size() / 2)},
      {"an empty song", whole, ""},
  };
  for (const auto& c : cases) {
    Replace(dat, c.data);
    Replace(xm, c.song);
    if (c.sparse) RunCommand("truncate -s 5G " + dat.string());
    const std::size_t lines = run.CountLines("vyr: the data were not read again: ");
    const auto asked = std::chrono::steady_clock::now();
    run.Send("r");
    EXPECT_TRUE(run.WaitForLine("vyr: the data were not read again: ", lines)) << c.what << "\n" << run.Err();
    std::printf("%s: answered in %.0f ms\n", c.what,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
    EXPECT_EQ(run.CountLines("vyr: read "), 0u) << c.what << "\n" << run.Err();
  }
  // A whole archive lacking members is taken: the show plays without them.
  Replace(dat, FileBytes((good / "ten").string()));
  Replace(xm, song);
  run.Send("r");
  EXPECT_TRUE(run.WaitForLine("vyr: read ", 0)) << run.Err();
  fs::remove(dat);

  // A rewrite racing R: each press answered, with the whole file or a refusal.
  const std::string loop = RunCommand("sh -c 'while :; do cat " + (good / "vyr.dat").string() + " >" + dat.string() +
                                      "; done' >/dev/null 2>&1 & echo $!")
                               .out;
  for (int press = 0; press < 10; ++press) {
    const std::size_t answers = run.CountLines("vyr: read ") + run.CountLines("vyr: the data were not read again: ");
    run.Send("r");
    for (int i = 0;
         i < 200 && run.CountLines("vyr: read ") + run.CountLines("vyr: the data were not read again: ") == answers;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(run.CountLines("vyr: read ") + run.CountLines("vyr: the data were not read again: "), answers)
        << "press " << press << "\n"
        << run.Err();
  }
  RunCommand("kill " + loop);
  Replace(dat, whole);
  const std::size_t taken = run.CountLines("vyr: read ");
  run.Send("r");
  EXPECT_TRUE(run.WaitForLine("vyr: read ", taken)) << run.Err();
  EXPECT_EQ(run.End(), 0) << run.Err();
  EXPECT_EQ(run.Err().find("found neither"), std::string::npos) << run.Err();
  fs::remove_all(good);
}

// A signal from the terminal or from outside during a burst of F12 ends vyr
// as the signal does, with no temporary picture left in the folder. (A
// shell starts a background job with INT and QUIT ignored: env gives them
// back their default.)
TEST(PlayerKeys, ASignalDuringF12LeavesNoTemporaryBehind) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  const std::string env = x.Environment() + "SDL_AUDIODRIVER=dummy ";
  std::string keys;
  for (int i = 0; i < 200; ++i) keys += " F12";
  for (const auto& [name, signal] :
       {std::pair<const char*, int>{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}}) {
    const fs::path dir = fs::temp_directory_path() / ("vyr-signal-" + std::to_string(getpid()) + "-" + name);
    fs::create_directories(dir);
    for (const char* file : {"vyr.dat", "system.xm"}) fs::copy_file(fs::path(VYR_BUILD_DIR) / file, dir / file);
    const std::string d = dir.string();
    RunCommand("sh -c 'cd " + d + " || exit 1; " + env + "env --default-signal=INT,QUIT " + Vyr +
               " </dev/null >out 2>err & echo $! >pid; wait $!; echo $? >code.new; mv code.new code' >/dev/null "
               "2>&1 &");
    for (int i = 0; i < 300 && !fs::exists(dir / "code"); ++i) {
      if (RunCommand(env + "xdotool search --name '^vyr$' >/dev/null 2>&1").code == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string burst = RunCommand(env + "xdotool search --name '^vyr$' windowfocus --sync key --delay 4" + keys +
                                         " >/dev/null 2>&1 & echo $!")
                                  .out;
    for (int i = 0; i < 200 && FileBytes(d + "/err").find("vyr: saved ") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RunCommand(std::string("kill -") + name + " $(cat " + d + "/pid)");
    for (int i = 0; i < 200 && !fs::exists(dir / "code"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RunCommand("kill " + burst + " 2>/dev/null");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().rfind(".vyr-", 0) == 0) left.push_back(entry.path().filename().string());
    const bool ended = fs::exists(dir / "code");
    if (!ended) RunCommand("kill -9 $(cat " + d + "/pid) 2>/dev/null");
    EXPECT_TRUE(ended) << name;
    if (ended) {
      EXPECT_EQ(std::stoi(FileBytes(d + "/code")), 128 + signal) << name;
    }
    EXPECT_TRUE(left.empty()) << name << ": " << (left.empty() ? "" : left.front());
    EXPECT_NE(FileBytes(d + "/err").find("vyr: saved "), std::string::npos) << name;
    fs::remove_all(dir);
  }
}

// --pause-on-focus-loss: a window put away (minimised, by the window manager)
// holds the show, and the show goes on when it comes back; without the
// option the show plays on.
TEST(PlayerKeys, PauseOnFocusLossHoldsTheShowWhileTheWindowIsAway) {
  VirtualDisplay x;
  if (!x.Available() || !ProgramAvailable("openbox") || !ProgramAvailable("xprop"))
    GTEST_SKIP() << "Xvfb, xdotool, openbox and xprop are needed";
  const std::string wm = RunCommand(x.Environment() + "openbox --sm-disable >/dev/null 2>&1 & echo $!").out;
  for (int i = 0; i < 100; ++i) {
    if (RunCommand(x.Environment() + "xprop -root _NET_SUPPORTING_WM_CHECK").out.find("window id") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (const bool option : {true, false}) {
    PlayerRun run(x, option ? "--scene 2 --pause-on-focus-loss" : "--scene 2");
    run.Window("windowactivate --sync");
    // Playing first: a show still starting stands still by itself.
    run.SaveShownWhen([](const Saved& s) { return s.tick >= 30; }, false);
    run.Window("windowminimize --sync");
    // Away, the show pauses at its next pass (with the option).
    const Saved away = option ? run.SaveStill(false) : run.SaveShown(false);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Saved stillAway = run.SaveShown(false);
    run.Window("windowactivate --sync");
    const Saved back = run.SaveShownWhen([&](const Saved& s) { return s.tick > stillAway.tick + 30; }, false);
    EXPECT_EQ(away.scene, 2) << option;
    if (option) {
      EXPECT_EQ(stillAway.tick, away.tick);
    } else {
      EXPECT_GT(stillAway.tick, away.tick + 30);
    }
    EXPECT_GT(back.tick, stillAway.tick + 30) << option;
    EXPECT_EQ(run.End(), 0) << option;
  }
  RunCommand("kill " + wm + " 2>/dev/null");
}

// Tab shows the overlay in the window; F12's picture stays the show's frame.
TEST(PlayerKeys, TabShowsTheOverlayInTheWindowOnly) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  if (!ProgramAvailable("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  PlayerRun run(x, "--scene 4");
  run.Keys("space");
  const std::string plain = run.SteadyWindowShot();
  ASSERT_FALSE(plain.empty());
  // The window shows what it is given at its next refresh; a busy machine
  // may take a while.
  auto shotUntil = [&](bool same) {
    std::string shot;
    for (int i = 0; i < 20 && (shot = run.WindowShot(), (shot == plain) != same); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return shot;
  };
  run.Send("Tab");
  const std::string overlaid = shotUntil(false);
  const Saved s = run.SaveShown();
  run.Send("Tab");
  const std::string again = shotUntil(true);
  EXPECT_FALSE(overlaid == plain);
  EXPECT_TRUE(again == plain);
  ASSERT_FALSE(s.file.empty());
  EXPECT_TRUE(FileBytes(s.file) == ToolFrame(run.Dir(), s.scene, s.tick)) << "scene " << s.scene << " tick " << s.tick;
  EXPECT_EQ(run.End(), 0);
}

// The brightness of the window's odd lines against its even ones, from a
// window shot (a PNG): near 1 for a plain picture, near 0.5 with scanlines
// at twice the picture's size.
double OddToEvenLines(const PlayerRun& run, const std::string& png) {
  const std::string in = (run.Dir() / "lines.png").string(), raw = (run.Dir() / "lines.gray").string();
  std::ofstream(in, std::ios::binary) << png;
  if (RunCommand("convert '" + in + "' -depth 8 gray:'" + raw + "'").code != 0) return -1;
  const std::string grey = FileBytes(raw);
  const std::size_t width = 1280, rows = grey.size() / width;
  double odd = 0, even = 0;
  for (std::size_t y = 0; y + 1 < rows; y += 2)
    for (std::size_t x = 0; x < width; ++x) {
      even += std::uint8_t(grey[y * width + x]);
      odd += std::uint8_t(grey[(y + 1) * width + x]);
    }
  return even > 0 ? odd / even : -1;
}

// The share of the window's pixels at even columns equal to their right
// neighbour, from a window shot 1280 pixels wide: 1 where pixels are repeated.
double RepeatedPixels(const PlayerRun& run, const std::string& png) {
  const std::string in = (run.Dir() / "pairs.png").string(), raw = (run.Dir() / "pairs.rgb").string();
  std::ofstream(in, std::ios::binary) << png;
  if (RunCommand("convert '" + in + "' -depth 8 rgb:'" + raw + "'").code != 0) return -1;
  const std::string rgb = FileBytes(raw);
  std::size_t same = 0, pairs = 0;
  for (std::size_t at = 0; at + 6 <= rgb.size(); at += 6, ++pairs) same += rgb.compare(at, 3, rgb, at + 3, 3) == 0;
  return pairs ? double(same) / double(pairs) : -1;
}

// The software path (Xvfb has no GPU) smooths the enlarged picture, as a GPU
// does, and repeats its pixels with --nearest.
TEST(PlayerKeys, NearestRepeatsPixelsAndOtherwiseTheWindowIsSmoothed) {
  if (!ProgramAvailable("import") || !ProgramAvailable("convert")) GTEST_SKIP() << "ImageMagick is needed";
  double repeated[2] = {-1, -1};
  for (int nearest = 0; nearest < 2; ++nearest) {
    VirtualDisplay x("1600x1200");
    if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
    PlayerRun run(x, std::string("--scene 4 --scale 2") + (nearest ? " --nearest" : ""));
    run.Keys("space");
    run.SaveStill();
    repeated[nearest] = RepeatedPixels(run, run.SteadyWindowShot());
    EXPECT_EQ(run.End(), 0);
  }
  EXPECT_GT(repeated[1], 0.99) << "--nearest";
  EXPECT_LT(repeated[0], 0.95) << "smoothed";  // the bars and the flat sky are alike either way
}

// --scanlines darkens every other line of the window at twice the picture's
// size, S turns them off and on; F12's picture never has them.
TEST(PlayerKeys, ScanlinesDarkenEveryOtherLineOfTheWindowOnly) {
  VirtualDisplay x("1600x1200");
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  if (!ProgramAvailable("import") || !ProgramAvailable("convert")) GTEST_SKIP() << "ImageMagick is needed";
  PlayerRun run(x, "--scene 4 --scale 2 --scanlines");
  run.Keys("space");
  const Saved s = run.SaveStill();
  ASSERT_FALSE(s.file.empty());
  EXPECT_TRUE(FileBytes(s.file) == ToolFrame(run.Dir(), s.scene, s.tick)) << "scene " << s.scene << " tick " << s.tick;
  auto ratioUntil = [&](auto test) {
    double ratio = -1;
    for (int i = 0; i < 20 && !test(ratio = OddToEvenLines(run, run.WindowShot())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return ratio;
  };
  const double lined = ratioUntil([](double r) { return r > 0 && r < 0.6; });
  EXPECT_GT(lined, 0.4);
  EXPECT_LT(lined, 0.6);
  run.Keys("s");
  const double plain = ratioUntil([](double r) { return r > 0.9; });
  EXPECT_GT(plain, 0.9);
  EXPECT_LT(plain, 1.1);
  EXPECT_EQ(run.End(), 0);
}

// F12 while the show plays: each picture saved is vyrtool frame's at the
// scene and tick its line names, however the window's refreshes fall
// against the show's frames.
TEST(PlayerKeys, F12WhilePlayingNamesThePictureItSaved) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  PlayerRun run(x, "--scene 4");
  run.SaveShownWhen([](const Saved& s) { return s.scene == 4; });  // the show's first frame on display
  for (int shot = 0; shot < 8; ++shot) {
    const Saved s = run.SaveShown();
    ASSERT_FALSE(s.file.empty()) << "shot " << shot << "\n" << run.Err();
    EXPECT_TRUE(FileBytes(s.file) == ToolFrame(run.Dir(), s.scene, s.tick))
        << "shot " << shot << ": scene " << s.scene << " tick " << s.tick;
  }
  EXPECT_EQ(run.End(), 0);
}

// Keys pressed the moment the window shows, before the show may take keys,
// are not lost: Space pauses it at its start, Escape ends it.
TEST(PlayerKeys, KeysPressedWhileTheShowStartsTakeEffect) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  {
    PlayerRun run(x, "--scene 4", false, "space");
    const Saved first = run.SaveStill();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Saved second = run.SaveShown();
    EXPECT_EQ(first.scene, 4);
    EXPECT_LT(first.tick, 60) << "paused a second or more after the start";
    EXPECT_EQ(second.tick, first.tick) << "not paused";
    EXPECT_EQ(run.End(), 0);
  }
  {
    PlayerRun run(x, "--scene 4", false, "Escape");
    EXPECT_EQ(run.Ended(), 0) << run.Err();
    EXPECT_NE(run.Out().find(" average:"), std::string::npos);
  }
}

// What is chosen inside the program is remembered, and only that: the volume
// and mute keys, Alt+Enter and S write the settings file, the command line's
// words do not. The scanlines never reach F12's picture.
TEST(PlayerKeys, InProgramChoicesAreRememberedAndTheCommandLineIsNot) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  PlayerRun run(x, "--scale 2 --nearest --volume 100");
  const fs::path file = run.Dir() / "vyr" / "vyr.conf";
  run.Keys("space ctrl+1 Right minus minus m s");  // and Keys' own "m m": muted at the end
  const Saved shot = run.SaveStill();
  ASSERT_EQ(shot.scene, 1);
  EXPECT_TRUE(FileBytes(shot.file) == ToolFrame(run.Dir(), 1, shot.tick)) << "the scanlines reached F12's picture";
  run.Send("alt+Return");
  EXPECT_EQ(run.End(), 0);
  const std::string kept = FileBytes(file.string());
  for (const char* line : {"volume = 80\n", "mute = yes\n", "scanlines = yes\n", "fullscreen = yes\n"})
    EXPECT_NE(kept.find(line), std::string::npos) << line << " in\n" << kept;
  for (const char* key : {"scale", "nearest"}) EXPECT_EQ(kept.find(key), std::string::npos) << key;
}

// Escape ends the show whatever came just before it: a burst of seeks or of
// R, however quick, is dropped or cut short, and Escape's own quick tap is
// seen.
TEST(PlayerKeys, EscapeAfterABurstOfKeysEndsTheShow) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  for (const char* key : {"Right", "r"})
    for (const int count : {3, 10})
      for (const int delayMs : {0, 12}) {
        PlayerRun run(x, "--scene 2");
        run.Keys("");  // the show serves keys
        std::string keys;
        for (int k = 0; k < count; ++k) keys += std::string(key) + " ";
        run.Send(keys + "Escape", delayMs);
        EXPECT_EQ(run.Ended(), 0) << count << " x " << key << " " << delayMs << " ms apart\n" << run.Err();
      }
}

// In the window as offline: from scene 4's start (a row one tick long) a
// pattern back and on, or a bar on and back, comes back to tick 0.
TEST(PlayerKeys, SeeksComeBackToTheRowTheyLeft) {
  VirtualDisplay x;
  if (!x.Available()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  PlayerRun run(x, "");
  run.Keys("space");
  for (const char* keys : {"ctrl+4 shift+Left shift+Right", "ctrl+4 Right Left"}) {
    run.Keys(keys);
    const Saved s = run.SaveShownWhen([](const Saved& s) { return s.scene == 4; });
    EXPECT_EQ(s.scene, 4) << keys;
    EXPECT_EQ(s.tick, 0) << keys;
  }
  EXPECT_EQ(run.End(), 0);
}

}  // namespace
