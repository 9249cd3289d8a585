// vyrtool frame: pictures of the show at chosen ticks, rendered offline.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "offline_show.h"
#include "png_file.h"

namespace {

// OUT with "%d" replaced by the tick; OUT itself for a single tick.
std::string OutputName(const std::string& pattern, long long tick) {
  std::size_t at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(tick) + pattern.substr(at + 2);
}

}  // namespace

int CmdFrame(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  std::vector<std::string> args(argv + 1, argv + argc);
  ShowOptions show;
  std::string error;
  if (!TakeShowOptions(args, show, error)) {
    std::fprintf(stderr, "vyrtool frame: %s\n", error.c_str());
    return 2;
  }
  std::string out;
  long long scene = 0;
  std::vector<long long> ticks;
  for (std::size_t i = 0; i < args.size(); ++i) {
    long long value;
    if (args[i] == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == "--scene" && i + 1 < args.size()) {
      if (!ParseWholeNumber(args[++i], 1, 8, scene)) return UsageError(self);
    } else if (ParseWholeNumber(args[i], 0, 1000000, value)) {
      ticks.push_back(value);
    } else {
      show.words.push_back(args[i]);
    }
  }
  if (out.empty() || ticks.empty()) return UsageError(self);
  if (ticks.size() > 1 && out.find("%d") == std::string::npos) {
    std::fprintf(stderr, "vyrtool frame: several ticks need \"%%d\" in the output name\n");
    return 2;
  }
  for (std::size_t i = 1; i < ticks.size(); ++i)
    if (ticks[i] < ticks[i - 1]) {
      std::fprintf(stderr, "vyrtool frame: give the ticks in rising order\n");
      return 2;
    }
  // The show runs in its data folder; the pictures go where the user is.
  out = std::filesystem::absolute(out).string();
  if (!StartOfflineShow(show, error)) {
    std::fprintf(stderr, "vyrtool frame: %s\n", error.c_str());
    return 1;
  }
  // Tick t is the frame drawn when t ticks have passed: of the show, or of the scene.
  long long now = 0;
  for (long long tick : ticks) {
    OfflineFrame frame{};
    bool reached = true;
    if (scene) {
      reached = SeekSceneTick(static_cast<int>(scene), static_cast<std::int32_t>(tick), frame);
    } else {
      for (; now <= tick && reached; ++now) {
        frame = RunOfflineFrame();
        reached = !frame.ended || now == tick;
      }
    }
    if (!reached) {
      if (scene) std::fprintf(stderr, "vyrtool frame: scene %lld has no tick %lld in the show\n", scene, tick);
      else std::fprintf(stderr, "vyrtool frame: the show ended at tick %lld\n", now - 1);
      return 1;
    }
    std::string name = OutputName(out, tick);
    if (!WritePngRgb565(name, ShownPage(), 640, 480, error)) {
      std::fprintf(stderr, "vyrtool frame: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", name.c_str());
  }
  return 0;
}
