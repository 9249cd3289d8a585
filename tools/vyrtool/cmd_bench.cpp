// vyrtool bench: how fast each scene draws, on the offline host (no window,
// no sound device), frames timed on the wall clock.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "offline_show.h"

namespace {
const char* const SceneNames[8] = {"zoom logo", "credits",   "zoom picture", "mushrooms",
                                   "landscape", "title",     "greetings",    "closing"};
}

int CmdBench(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  std::vector<std::string> args(argv + 1, argv + argc);
  ShowOptions show;
  std::string error;
  if (!TakeShowOptions(args, show, error)) {
    std::fprintf(stderr, "vyrtool bench: %s\n", error.c_str());
    return 2;
  }
  long long frames = 600;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--frames" && i + 1 < args.size()) {
      if (!ParseWholeNumber(args[++i], 1, 100000, frames)) return UsageError(self);
    } else if (args[i].rfind("--", 0) == 0) {
      return UsageError(self);
    } else {
      show.words.push_back(args[i]);
    }
  }
  if (!StartOfflineShow(show, error)) {
    std::fprintf(stderr, "vyrtool bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("scene          frames  ms/frame      fps\n");
  double totalSeconds = 0;
  long long totalFrames = 0;
  for (int scene = 1; scene <= 8; ++scene) {
    JumpToScene(scene);
    auto start = std::chrono::steady_clock::now();
    long long n = 0;
    while (n < frames) {
      ++n;
      if (RunOfflineFrame()) break;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-13s %7lld %9.3f %8.1f\n", SceneNames[scene - 1], n, 1000.0 * seconds / n, n / seconds);
    totalSeconds += seconds;
    totalFrames += n;
  }
  std::printf("%-13s %7lld %9.3f %8.1f\n", "all", totalFrames, 1000.0 * totalSeconds / totalFrames,
              totalFrames / totalSeconds);
  return 0;
}
