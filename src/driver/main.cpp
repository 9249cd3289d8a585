// vyr: the show, in a window, with sound.
#include <cstdio>

#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "host/host.h"

int main(int argc, char** argv) {
  StartHost(HostKind::Window);
  SetCommandLine(argc, argv);
  RunStartupSteps();
  PrintHelpAndEndIfAsked();  // the show's own words come first
  const LongOptions options = ReadLongOptions();
  if (!options.error.empty()) {
    std::fprintf(stderr, "vyr: %s\n", options.error.c_str());
    EndProgram(2);
  }
  if (options.help) {
    PrintHelp();
    for (const char* const* line = LongOptionHelp(); *line; ++line) WriteLine(*line);
    EndProgram(0);
  }
  if (options.version) {
    WriteLine("vyr " VYR_VERSION);
    EndProgram(0);
  }
  ChooseDataFolder();
  ConfigureWindow(WindowConfig{.fullscreen = options.fullscreen,
                               .scale = options.scale,
                               .nearest = options.nearest,
                               .band = options.band,
                               .unpaced = options.unpaced,
                               .integer = options.integer,
                               .display = options.display,
                               .pauseOnFocusLoss = options.pauseOnFocusLoss});
  StartScene = options.scene;
  LoopShow = options.loop;
  AfterFramePass = ServePlayerControls;
  RunDemo();
}
