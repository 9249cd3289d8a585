// vyr: the show, in a window, with sound.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "host/host.h"
#include "host/settings_file.h"
#include "host/terminal_signals.h"
#include "platform/cpu_features.h"

namespace {

// The settings file and the command line together: what the command line
// says wins, and is remembered for the next run (unless --defaults, or the
// file is damaged: then it is not written over). The sound output is chosen
// here when the line or the file names it, so the setup step does not ask.
host::UserSettings KeepSettings(const LongOptions& options) {
  const std::string path = options.defaults ? "" : host::SettingsPath();
  std::string warning;
  host::UserSettings s;
  if (!path.empty()) s = host::ReadSettings(path, &warning);
  if (!warning.empty()) std::fprintf(stderr, "vyr: %s\n", warning.c_str());
  const bool keep = !path.empty() && warning.empty();
  const host::UserSettings before = s;
  // The volume alone makes no file; it is kept once there is one.
  const bool fileThere = keep && std::filesystem::exists(path);
  if (options.volume >= 0 && fileThere) s.volume = options.volume;
  if (options.scale) s.scale = options.scale;
  s.fullscreen = s.fullscreen || options.fullscreen;
  s.nearest = s.nearest || options.nearest;
  s.band = s.band || options.band;
  std::string error;
  if (keep && host::SettingsText(s) != host::SettingsText(before) && !host::WriteSettings(path, s, &error))
    std::fprintf(stderr, "vyr: cannot keep the settings in %s: %s\n", path.c_str(), error.c_str());
  if (!options.sound.empty())
    ChooseSoundBeforehand(options.sound, options.rate);
  else if (options.noSetup)
    ChooseSoundBeforehand("", 0);
  else if (!s.sound.empty())
    ChooseSoundBeforehand(s.sound, s.rate);
  RememberSoundChoiceIn(keep ? path : "");
  SetListeningVolume(options.volume >= 0 ? options.volume : s.volume >= 0 ? s.volume : 100);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the setup screen, whose own handlers put the terminal back and
  // then hand the signal on to these.
  host::HandleTerminalSignals();
  std::string cpuError;
  if (!ChooseCpuWidthFromEnvironment(&cpuError)) {
    std::fprintf(stderr, "vyr: %s\n", cpuError.c_str());
    return 2;
  }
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
  const host::UserSettings saved = KeepSettings(options);
  if (saved.bits == 16 && !OptionPresent("allow16bit")) {
    // The file's 16-bit choice counts as the show's own word for it.
    std::vector<const char*> words(argv, argv + argc);
    words.push_back("allow16bit");
    SetCommandLine(static_cast<int>(words.size()), words.data());
  }
  ConfigureWindow(WindowConfig{.fullscreen = saved.fullscreen,
                               .scale = saved.scale,
                               .nearest = saved.nearest,
                               .band = saved.band,
                               .unpaced = options.unpaced,
                               .integer = options.integer,
                               .display = options.display,
                               .pauseOnFocusLoss = options.pauseOnFocusLoss});
  StartScene = options.scene;
  LoopShow = options.loop;
  AfterFramePass = ServePlayerControls;
  RunDemo();
}
