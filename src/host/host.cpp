#include "host/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/dos_file.h"
#include "host/keyboard_controller.h"
#include "host/machine.h"
#include "host/sound_host.h"
#include "host/video_card.h"

namespace {
HostKind Kind = HostKind::Offline;
bool Started = false;
std::uint32_t Seed = 0, Starts = 0;
std::vector<std::int16_t> LastAudio;
int ExitCode = 0;  // what DosTerminate ends the program with

// Registered before anything else of the program's, so it runs after the
// program's own exit handlers (the player's window among them). With the
// display lost, the window thread is held inside Xlib for good with the
// connection's lock (player/display_loss.h), and the
// libraries' own exit handlers (the GL library's) would wait for that lock for
// ever: the process ends without them.
void EndOfProgram() {
  StopHost();
  if (host::DisplayWasLost()) {
    std::fflush(nullptr);
    std::_Exit(ExitCode);
  }
}
}  // namespace

void StartHost(HostKind kind, std::uint32_t randomSeed) {
  Kind = kind;
  ConfigureVideoCard(VideoCardConfig{});
  ConfigureSoundCard(SoundCardConfig{});
  host::ResetKeyboardVectors();
  if (kind == HostKind::Window)
    randomSeed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  DosKeepFileNotes(kind == HostKind::Window);
  Seed = randomSeed;
  ++Starts;
  if (!Started) std::atexit(EndOfProgram);
  Started = true;
}

HostKind CurrentHost() { return Kind; }

std::string ProgramDataFolder() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  const std::string program(self, std::size_t(n));
  const std::size_t slash = program.rfind('/');
  const std::string folder = slash == 0 || slash == std::string::npos ? std::string("/") : program.substr(0, slash);
  auto holdsData = [](const std::string& dir) {
    struct stat st;
    return stat((dir + "/vyr.dat").c_str(), &st) == 0 || stat((dir + "/system.xm").c_str(), &st) == 0;
  };
  if (holdsData(folder)) return folder;
  // Installed: the program in PREFIX/bin, its data in PREFIX/share/vyr.
  const std::string installed = folder.substr(0, folder.rfind('/')) + "/share/vyr";
  return holdsData(installed) ? installed : folder;
}

namespace {
std::atomic<bool> ConsoleLineOpen{false};
}  // namespace

void NoteConsoleLineOpen(bool open) { ConsoleLineOpen.store(open); }

void ErrorLine(const char* format, ...) {
  // Only where both go to the same terminal can the two lines run together.
  if (ConsoleLineOpen.exchange(false) && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) {
    std::fflush(stdout);
    std::fputc('\n', stderr);
  }
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}

void ChooseDataFolder() {
  DosSetDataFolder("");
  if (DosFileExists("vyr.dat") || DosFileExists("system.xm")) return;
  DosSetDataFolder(ProgramDataFolder().c_str());
}

void StopHost() {
  host::StopTimer();
  host::CloseSoundDevice();  // the audio callback ends before the song goes
  host::StopModule();
}

void DosTerminate(int code) {
  // No thread of the host may outlive what exit() tears down (the static
  // objects, the libraries' own exit handlers): stop them all first.
  StopHost();
  DosWriteFileNotes(false);
  ExitCode = code;
  std::exit(code);
}

void OfflineAdvanceFrame() {
  host::MixOffline(735, &LastAudio);
  if (auto tick = host::TimerCallback()) tick();
}

const std::vector<std::int16_t>& OfflineAudio() { return LastAudio; }

std::uint32_t StartSeed(std::uint32_t* start) {
  *start = Starts;
  return Seed;
}
