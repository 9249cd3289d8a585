#include "offline_show.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/frame_clock.h"
#include "driver/options.h"
#include "driver/sequencer.h"
#include "driver/startup.h"
#include "host/host.h"
#include "platform/keyboard.h"

namespace fs = std::filesystem;

namespace {

// The directory of the running vyrtool, where the build leaves the data.
std::string ProgramDirectory() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

bool HasShowData(const fs::path& dir) {
  return fs::is_regular_file(dir / "system.xm") && fs::is_regular_file(dir / "vyr.dat");
}

}  // namespace

bool TakeShowOptions(std::vector<std::string>& args, ShowOptions& options, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data") {
      if (i + 1 >= args.size()) {
        error = "--data needs a directory";
        return false;
      }
      options.dataDir = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      rest.push_back(args[i]);  // the command's own option
      if (i + 1 < args.size()) rest.push_back(args[++i]);
    } else {
      rest.push_back(args[i]);
    }
  }
  args = rest;
  return true;
}

bool StartOfflineShow(const ShowOptions& options, std::string& error) {
  fs::path dir = options.dataDir;
  if (dir.empty()) dir = HasShowData(".") ? fs::path(".") : fs::path(ProgramDirectory());
  if (!HasShowData(dir)) {
    error = "no vyr.dat and system.xm in " + dir.string() + " (give --data DIR)";
    return false;
  }
  std::error_code ec;
  fs::current_path(dir, ec);
  if (ec) {
    error = dir.string() + ": " + ec.message();
    return false;
  }
  StartHost(HostKind::Offline);
  std::vector<const char*> argv = {"vyr"};
  for (const std::string& w : options.words) argv.push_back(w.c_str());
  SetCommandLine(static_cast<int>(argv.size()), argv.data());
  ConsoleOut = stderr;
  RunStartupSteps();
  StartShow();
  std::fputc('\n', stderr);
  return true;
}

namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Scenes whose frames start from a white band and whose state no other scene reads.
bool SkippableScene(int scene) { return scene == 4 || scene == 5 || scene == 7; }

// One pass of the main loop, drawing unless the scene is one to leave out.
OfflineFrame OfflinePass(int skipBefore) {
  auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadSeconds();
  QueryStatusAndCues();
  int scene = SceneNumber(SceneProc);
  if (!(SkippableScene(scene) && scene < skipBefore)) SceneProc();
  const double cpu = ThreadSeconds() - cpuStart;
  OfflineFrame frame{MainLoopShouldEnd(), scene, SceneTicks.load(), SongStatus.Position, SongStatus.Row,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu};
  OfflineAdvanceFrame();
  return frame;
}

}  // namespace

OfflineFrame RunOfflineFrame() { return OfflinePass(0); }

bool SeekSceneTick(int scene, std::int32_t tick, OfflineFrame& frame) {
  const int skipBefore = OptionPresent("mblur") ? 0 : scene;
  for (;;) {
    frame = OfflinePass(skipBefore);
    if (frame.scene == scene && frame.sceneTicks == tick) return true;
    if (frame.ended || frame.scene > scene || (frame.scene == scene && frame.sceneTicks > tick)) return false;
  }
}

void JumpToScene(int scene) {
  SwitchToScene(scene);
  // The music plays on from wherever it was: no cue it passes may switch to
  // another scene. (With the closing's cue marked, frames after ClosingTicks
  // report the show's end; the scene still draws them.)
  for (std::uint8_t& fired : CueFired) fired = 1;
}

const std::uint16_t* ShownPage() {
  return reinterpret_cast<const std::uint16_t*>(VideoMemory() + std::uint32_t(DisplayStartLine()) * 1280u);
}
