// vyrtool frame: pictures of the show at chosen ticks, rendered offline.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "files/png_file.h"
#include "offline_show.h"

namespace {

// OUT with "%d" replaced by the tick; OUT itself for a single tick.
std::string OutputName(const std::string& pattern, long long tick) {
  std::size_t at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(tick) + pattern.substr(at + 2);
}

ProgressLine* Progress = nullptr;
long long Goal = 0;  // the last tick asked for (of the show or of the scene)

void ShowProgress(const OfflineFrame& frame) {
  static long long passes = 0;
  if (++passes % 60) return;
  char text[96];
  std::snprintf(text, sizeof text, "frame: show frame %lld, scene %d tick %d (up to tick %lld)", passes, frame.scene,
                static_cast<int>(frame.sceneTicks), Goal);
  Progress->Show(text);
}

}  // namespace

int CmdFrame(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  std::vector<std::string> args(argv + 1, argv + argc);
  ShowOptions show;
  std::string error;
  if (!TakeShowOptions(args, show, error)) return UsageError(self, error);
  std::string out;
  long long scene = 0;
  std::vector<long long> ticks;
  for (std::size_t i = 0; i < args.size(); ++i) {
    long long value;
    if (args[i] == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == "--scene" && i + 1 < args.size()) {
      if (!ParseWholeNumber(args[++i], 1, 8, scene)) return UsageError(self, "--scene takes a scene from 1 to 8");
    } else if (ParseWholeNumber(args[i], 0, 1000000, value)) {
      ticks.push_back(value);
    } else {
      return UsageError(self, "unexpected \"" + args[i] + "\"");
    }
  }
  if (ticks.empty()) return UsageError(self, "give the ticks to render");
  if (out.empty()) return UsageError(self, "give -o OUT.png");
  if (!HasExtension(out, ".png")) return Fail("frame", out, "only PNG pictures are written (name it .png)");
  if (ticks.size() > 1 && out.find("%d") == std::string::npos)
    return UsageError(self, "several ticks need \"%d\" in the output name");
  for (std::size_t i = 1; i < ticks.size(); ++i)
    if (ticks[i] < ticks[i - 1]) return UsageError(self, "give the ticks in rising order");
  // The show runs in its data folder; the pictures go where the user is.
  out = std::filesystem::absolute(out).string();
  if (!StartOfflineShow("frame", show)) return ExitFailure;
  ProgressLine progress;
  Progress = &progress;
  Goal = ticks.back();
  // Tick t is the frame drawn when t ticks have passed: of the show, or of the scene.
  long long now = 0;
  OfflineFrame frame{};
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const long long tick = ticks[i];
    bool reached = true;
    // A tick asked for again is the frame already on screen.
    const bool again = i > 0 && tick == ticks[i - 1];
    if (again) {
      // nothing to play
    } else if (scene) {
      reached = SeekSceneTick(static_cast<int>(scene), static_cast<std::int32_t>(tick), frame, ShowProgress);
    } else {
      for (; now <= tick && reached; ++now) {
        frame = RunOfflineFrame();
        ShowProgress(frame);
        reached = !frame.ended || now == tick;
        if (reached && now < tick && !SongOverMessage().empty()) reached = false;
      }
    }
    if (!reached) {
      progress.Clear();
      const std::string over = SongOverMessage();
      if (!over.empty())
        std::fprintf(stderr, "vyrtool frame: %s\n", over.c_str());
      else if (scene)
        std::fprintf(stderr, "vyrtool frame: scene %lld has no tick %lld in the show\n", scene, tick);
      else
        std::fprintf(stderr, "vyrtool frame: the show ended at tick %lld\n", now - 1);
      return ExitFailure;
    }
    const std::string name = OutputName(out, tick);
    if (!host::WritePngRgb565(name, ShownPage(), 640, 480, error)) {
      progress.Clear();
      return Fail("frame", name, error);
    }
    progress.Clear();
    std::printf("%s\n", name.c_str());
    std::fflush(stdout);
  }
  return 0;
}
