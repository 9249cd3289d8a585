// vyrtool bench: how fast each scene draws, on the offline host (no window,
// no sound device): the median of single frames on the wall clock, beside one
// copy of the band measured in the same run, and the time the data takes to load.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "commands.h"
#include "driver/assets.h"
#include "offline_show.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const SceneNames[8] = {"zoom logo", "credits",   "zoom picture", "mushrooms",
                                   "landscape", "title",     "greetings",    "closing"};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One memcpy of the 640 x 360 band between two buffers of its size.
double BandCopySeconds() {
  std::vector<std::uint8_t> from(BandBytes, 0x5A), to(BandBytes);
  std::vector<double> times;
  for (int i = 0; i < 400; ++i) {
    auto start = Clock::now();
    std::memcpy(to.data(), from.data(), BandBytes);
    times.push_back(Seconds(start));
    from[static_cast<std::size_t>(i)] = to[BandBytes - 1 - static_cast<std::size_t>(i)];  // keep both alive
  }
  return Median(times);
}

// The show loaded its data once already; this is a second, timed load of the
// same archive into fresh buffers.
double LoadAssetsSeconds() {
  Archive* archive = OpenArchive("vyr.dat");
  auto start = Clock::now();
  LoadAssets();
  double seconds = Seconds(start);
  CloseArchive(archive);
  return seconds;
}

}  // namespace

int CmdBench(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  std::vector<std::string> args(argv + 1, argv + argc);
  ShowOptions show;
  std::string error;
  if (!TakeShowOptions(args, show, error)) return UsageError(self, error);
  long long frames = 600;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--frames" && i + 1 < args.size()) {
      if (!ParseWholeNumber(args[++i], 1, 100000, frames)) return UsageError(self, "--frames takes 1 to 100000");
    } else {
      return UsageError(self, "unexpected \"" + args[i] + "\"");
    }
  }
  if (!StartOfflineShow("bench", show)) return ExitFailure;
  const double copy = BandCopySeconds();
  std::printf("scene  name          frames  ms/frame       fps  x copy\n");
  for (int scene = 1; scene <= 8; ++scene) {
    JumpToScene(scene);
    std::vector<double> times;
    while (static_cast<long long>(times.size()) < frames) {
      OfflineFrame frame = RunOfflineFrame();
      times.push_back(frame.seconds);
      if (frame.ended) break;
    }
    double median = Median(times);
    std::printf("%5d  %-13s %6zu %9.3f %9.1f %7.1f\n", scene, SceneNames[scene - 1], times.size(), 1000 * median,
                1 / median, median / copy);
  }
  std::printf("band copy: %.4f ms (460800 bytes)\n", 1000 * copy);
  std::printf("LoadAssets: %.1f ms\n", 1000 * LoadAssetsSeconds());
  return 0;
}
