// vyr: the show, in a window, with sound.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "files/terminal_signals.h"
#include "host/host.h"
#include "host/text_escape.h"
#include "platform/cpu_features.h"
#include "player/listening_volume.h"
#include "player/settings_file.h"
#include "player/window_host.h"
#include "player/window_view.h"

namespace {

// The settings file and the command line together: the command line sets
// this run only and is never written; the file holds what was chosen inside
// the program (the sound setup, the volume and mute keys, Alt+Enter, S),
// which goes on being remembered there unless --defaults is given or the
// file is damaged (then it is not written over). The sound output is chosen
// here when the line or the file names it, so the setup step does not ask.
player::UserSettings KeepSettings(const LongOptions& options) {
  const std::string path = options.defaults ? "" : player::SettingsPath();
  std::string warning;
  player::UserSettings s;
  if (!path.empty()) s = player::ReadSettings(path, &warning);
  if (!warning.empty()) std::fprintf(stderr, "vyr: %s\n", warning.c_str());
  player::RememberSettingsIn(warning.empty() ? path : "");
  if (!options.sound.empty())
    ChooseSoundBeforehand(options.sound, options.rate);
  else if (options.noSetup)
    ChooseSoundBeforehand("", 0);
  else if (!s.sound.empty())
    ChooseSoundBeforehand(s.sound, s.rate);
  SetListeningVolume(options.volume >= 0 ? options.volume : s.volume >= 0 ? s.volume : 100);
  SetMuted(s.muted && options.volume < 0);
  return s;
}

// --reset-settings: the file keeps the user's comments and nothing else.
void ForgetSettingsAndEnd() {
  const std::string path = player::SettingsPath();
  std::string error;
  if (path.empty()) {
    std::fprintf(stderr, "vyr: neither XDG_CONFIG_HOME nor HOME is set: there is no settings file\n");
    EndProgram(1);
  }
  if (!player::ForgetSettings(path, &error)) {
    std::fprintf(stderr, "vyr: cannot clear %s: %s\n", host::EscapeControls(path).c_str(), error.c_str());
    EndProgram(1);
  }
  std::fprintf(stderr, "vyr: the settings in %s are forgotten\n", host::EscapeControls(path).c_str());
  EndProgram(0);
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
  for (const std::string& hint : options.hints) std::fprintf(stderr, "vyr: %s\n", hint.c_str());
  if (options.help) {
    PrintHelp();
    for (const std::string& line : LongOptionHelp()) WriteLine(line.c_str());
    EndProgram(0);
  }
  if (options.version) {
    WriteLine("vyr " VYR_VERSION);
    EndProgram(0);
  }
  if (options.resetSettings) ForgetSettingsAndEnd();
  ChooseDataFolder();
  const player::UserSettings saved = KeepSettings(options);
  if (saved.bits == 16 && !OptionPresent("allow16bit")) {
    // The file's 16-bit choice counts as the show's own word for it.
    std::vector<const char*> words(argv, argv + argc);
    words.push_back("allow16bit");
    SetCommandLine(static_cast<int>(words.size()), words.data());
  }
  ConfigureWindow(WindowConfig{.fullscreen = !options.windowed && (options.fullscreen || saved.fullscreen),
                               .scale = options.scale ? options.scale : saved.scale,
                               .nearest = options.nearest || saved.nearest,
                               .band = options.band || saved.band,
                               .integer = options.integer,
                               .display = options.display,
                               .pauseOnFocusLoss = options.pauseOnFocusLoss,
                               .scanlines = options.scanlines || saved.scanlines});
  if (options.unpaced) {
    VideoCardConfig card = VideoCard();
    card.flipQueue = false;
    ConfigureVideoCard(card);
  }
  StartScene = options.scene;
  LoopShow = options.loop;
  player::StartWindowHost();  // its window opens when the show sets its mode
  RunDemo();
}
