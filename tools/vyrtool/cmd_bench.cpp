// vyrtool bench: how fast each scene draws on the offline host (no window, no
// sound device), as a multiple of one memcpy of the band.
//
// The machine it runs on is often busy with other work, so a single wall-clock
// timing is mostly noise. Every frame is timed in this thread's processor time
// (time spent waiting for the processor drops out); every scene is played
// several times from its start and each frame keeps its fastest pass (what a
// disturbed pass leaves in the caches drops out too); and the band copy is timed
// right before each scene, many times, keeping the fastest.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_file.h"
#include "assets/assets.h"
#include "commands.h"
#include "host/processor_clock.h"
#include "offline_show.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const SceneNames[8] = {"zoom logo", "credits", "zoom picture", "mushrooms",
                                   "landscape", "title",   "greetings",    "closing"};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// memcpy of the 640 x 360 band between two buffers of its size: the fastest of
// many timings of four copies each (four, so that reading the clock, a system
// call, weighs little). The copy's speed depends on where its buffers fall in
// the caches, which changes from run to run: the timings go through several
// pairs of buffers, a quarter on each (so that each is warm in the caches as
// a frame's buffers are), and a run rarely finds only unlucky ones.
class BandCopy {
 public:
  double FastestSeconds() {
    double best = 1e30;
    for (int i = 0; i < 100; ++i) {
      Buffers& b = pairs_[static_cast<std::size_t>(i) * pairs_.size() / 100];
      double start = ThreadProcessorSeconds();
      for (int k = 0; k < 4; ++k) {
        std::memcpy(b.to.data(), b.from.data(), BandBytes);
        b.from[static_cast<std::size_t>(k)] = b.to[BandBytes - 1 - static_cast<std::size_t>(i)];  // keep both alive
      }
      best = std::min(best, (ThreadProcessorSeconds() - start) / 4);
    }
    return best;
  }

 private:
  struct Buffers {
    std::vector<std::uint8_t> from = std::vector<std::uint8_t>(BandBytes, 0x5A);
    std::vector<std::uint8_t> to = std::vector<std::uint8_t>(BandBytes, 0xA5);
  };
  std::vector<Buffers> pairs_ = std::vector<Buffers>(4);
};

double LoadAverage() {
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return load;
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
  long long frames = 600, passes = 3, only = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--frames" && i + 1 < args.size()) {
      if (!ParseWholeNumber(args[++i], 1, 100000, frames)) return UsageError(self, "--frames takes 1 to 100000");
    } else if (args[i] == "--scene" && i + 1 < args.size()) {
      if (!ParseWholeNumber(args[++i], 1, 8, only)) return UsageError(self, "--scene takes 1 to 8");
    } else if (args[i] == "--passes" && i + 1 < args.size()) {
      if (!ParseWholeNumber(args[++i], 1, 100, passes)) return UsageError(self, "--passes takes 1 to 100");
    } else {
      return UsageError(self, "unexpected \"" + args[i] + "\"");
    }
  }
  if (!StartOfflineShow("bench", show)) return ExitFailure;
  const double loadBefore = LoadAverage();
  const auto wallStart = Clock::now();
  const double cpuStart = ThreadProcessorSeconds();
  BandCopy copy;
  // A first, untimed look at each scene: its data paged in and its tables made.
  const int firstScene = only ? static_cast<int>(only) : 1, lastScene = only ? static_cast<int>(only) : 8;
  for (int scene = firstScene; scene <= lastScene; ++scene) {
    JumpToScene(scene);
    for (int f = 0; f < 30; ++f) RunOfflineFrame();
  }
  // times[scene][pass][frame] in processor seconds; copies[scene] the fastest copy beside it.
  std::vector<std::vector<std::vector<double>>> times(8);
  std::vector<double> copies(8, 1e30);
  for (long long pass = 0; pass < passes; ++pass) {
    for (int scene = firstScene; scene <= lastScene; ++scene) {
      copies[scene - 1] = std::min(copies[scene - 1], copy.FastestSeconds());
      JumpToScene(scene);
      std::vector<double> passTimes;
      while (static_cast<long long>(passTimes.size()) < frames) {
        OfflineFrame frame = RunOfflineFrame();
        passTimes.push_back(frame.cpuSeconds);
        if (frame.ended && scene == 8) break;
      }
      times[scene - 1].push_back(std::move(passTimes));
    }
  }
  const double cpuShare = (ThreadProcessorSeconds() - cpuStart) / Seconds(wallStart);
  const double fastestCopy = *std::min_element(copies.begin(), copies.end());
  double slowestCopy = 0;
  for (double c : copies)
    if (c < 1e30) slowestCopy = std::max(slowestCopy, c);

  std::printf("scene  name          frames  ms/frame  x copy  passes' x copy  spread\n");
  for (int scene = firstScene; scene <= lastScene; ++scene) {
    const auto& runs = times[scene - 1];
    std::size_t n = runs[0].size();
    for (const auto& run : runs) n = std::min(n, run.size());
    std::vector<double> best(n, 1e30);
    double low = 1e30, high = 0;
    for (const auto& run : runs) {
      std::vector<double> head(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(n));
      for (std::size_t f = 0; f < n; ++f) best[f] = std::min(best[f], head[f]);
      double multiple = Median(head) / fastestCopy;
      low = std::min(low, multiple);
      high = std::max(high, multiple);
    }
    double median = Median(best);
    std::printf("%5d  %-13s %6zu %9.3f %7.1f  %6.1f-%-7.1f %5.0f%%\n", scene, SceneNames[scene - 1], n, 1000 * median,
                median / fastestCopy, low, high, 100 * (high - low) / low);
  }
  std::printf("band copy: %.4f ms fastest (460800 bytes), %.4f to %.4f ms beside each scene\n", 1000 * fastestCopy,
              1000 * fastestCopy, 1000 * slowestCopy);
  std::printf(
      "conditions: %u processors, load average %.1f before and %.1f after, the bench had a processor %.0f%% "
      "of the time\n",
      std::thread::hardware_concurrency(), loadBefore, LoadAverage(), 100 * cpuShare);
  std::printf("LoadAssets: %.1f ms\n", 1000 * LoadAssetsSeconds());
  return 0;
}
