// A player's seek on the offline host: what the scenes carry replayed from the
// show's start, the song moved, and the frame drawn. The worst place is the
// landscape's last frame (the most ticks to replay, the dearest frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "driver/transport.h"
#include "host/host.h"

namespace {

bool StartOffline() {
  static const bool started = [] {
    if (chdir(VYR_BUILD_DIR) != 0) return false;
    ConsoleOut = std::fopen("/dev/null", "w");
    StartHost(HostKind::Offline);
    const char* argv[] = {"vyr"};
    SetCommandLine(1, argv);
    RunStartupSteps();
    StartShow();
    return true;
  }();
  return started;
}

void SeekTo(benchmark::State& state, int scene, bool last) {
  if (!StartOffline()) {
    state.SkipWithError("no show data in the build folder");
    return;
  }
  const ShowPlace place{scene, last ? SceneLength(scene) - 1 : 0};
  for (auto _ : state) {
    state.PauseTiming();
    TransportSeek({1, 0});  // from elsewhere, each time
    state.ResumeTiming();
    TransportSeek(place);
  }
}

void BM_SeekToTheLandscapesEnd(benchmark::State& state) { SeekTo(state, 5, true); }
void BM_SeekToTheTitlesStart(benchmark::State& state) { SeekTo(state, 6, false); }

BENCHMARK(BM_SeekToTheLandscapesEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekToTheTitlesStart)->Unit(benchmark::kMillisecond);

}  // namespace
