#include "offline_show.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <string_view>

#include "archive/archive_file.h"
#include "archive_access.h"
#include "assets/frame_clock.h"
#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/frame_pass.h"
#include "driver/options.h"
#include "driver/sequencer.h"
#include "driver/startup.h"
#include "host/host.h"
#include "host/processor_clock.h"
#include "platform/keyboard.h"

namespace fs = std::filesystem;

namespace {

// The directory of the running vyrtool, where the build leaves the data.
bool HasShowData(const fs::path& dir) {
  return fs::is_regular_file(dir / "system.xm") && fs::is_regular_file(dir / "vyr.dat");
}

// The line the show prints while it loads: in a tool's output it is noise.
constexpr std::string_view LoadingLine = "still time left 2 chew some shrooms.. ";

// The show's console, passed on to standard error without the loading line.
ssize_t ConsoleWrite(void*, const char* buffer, std::size_t size) {
  std::string_view text(buffer, size);
  for (std::size_t at; (at = text.find(LoadingLine)) != std::string_view::npos;) {
    std::fwrite(text.data(), 1, at, stderr);
    text.remove_prefix(at + LoadingLine.size());
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  return static_cast<ssize_t>(size);
}

std::FILE* ToolConsole() {
  static std::FILE* console = [] {
    cookie_io_functions_t io{nullptr, ConsoleWrite, nullptr, nullptr};
    std::FILE* f = fopencookie(nullptr, "w", io);
    if (f) setvbuf(f, nullptr, _IONBF, 0);  // each text whole, as the show wrote it
    return f ? f : stderr;
  }();
  return console;
}

const char* StartingCommand = nullptr;  // set while the show starts

// The show ends the run itself when its music fails to start (with code 0, as
// the show must); a tool that made nothing has failed.
void EndedWhileStarting() {
  if (!StartingCommand) return;
  std::fflush(nullptr);
  std::fprintf(stderr, "vyrtool %s: the show stopped while starting (see the message above)\n", StartingCommand);
  _exit(1);
}

// How long one play of the song lasts, from the module itself; 0 when unknown.
double SongSeconds = 0;

double ModuleSeconds(const char* path) {
  constexpr std::uintmax_t Limit = 64u << 20;  // far above any real module
  std::error_code ec;
  if (fs::file_size(path, ec) > Limit || ec) return 0;
  try {
    std::ifstream in(path, std::ios::binary);
    openmpt::module module(in);
    return module.get_duration_seconds();
  } catch (...) {
    return 0;
  }
}

long long FramesPlayed = 0;

}  // namespace

bool IsShowWord(const std::string& word) { return IsShowSwitch(word); }

bool TakeShowOptions(std::vector<std::string>& args, ShowOptions& options, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data") {
      if (i + 1 >= args.size()) {
        error = "--data needs a folder";
        return false;
      }
      options.dataDir = args[++i];
    } else if (IsShowWord(args[i])) {
      options.words.push_back(args[i]);
    } else if (args[i] == "--digest") {
      rest.push_back(args[i]);  // the one option of a command that stands alone
    } else if (args[i].rfind("--", 0) == 0) {
      rest.push_back(args[i]);  // the command's own option, with its value
      if (i + 1 < args.size()) rest.push_back(args[++i]);
    } else {
      rest.push_back(args[i]);
    }
  }
  args = rest;
  return true;
}

bool StartOfflineShow(const char* command, const ShowOptions& options) {
  fs::path dir = options.dataDir;
  if (dir.empty()) dir = HasShowData(".") ? fs::path(".") : fs::path(ProgramDataFolder());
  if (!HasShowData(dir)) {
    std::fprintf(stderr, "vyrtool %s: %s: no vyr.dat and system.xm in this folder (give --data DIR)\n", command,
                 dir.string().c_str());
    return false;
  }
  std::error_code ec;
  fs::current_path(dir, ec);
  if (ec) {
    std::fprintf(stderr, "vyrtool %s: %s: %s\n", command, dir.string().c_str(), ec.message().c_str());
    return false;
  }
  // The show plays on with what it finds of a damaged archive, its missing
  // pictures black: the tools say so first, and fail when done.
  if (Archive* data = OpenArchive("vyr.dat")) {
    if (ArchiveEndedEarly(*data)) ReportEarlyEnd(command, (dir / "vyr.dat").string(), *data);
    CloseArchive(data);
  }
  StartHost(HostKind::Offline);
  std::vector<const char*> argv = {"vyr"};
  for (const std::string& w : options.words) argv.push_back(w.c_str());
  SetCommandLine(static_cast<int>(argv.size()), argv.data());
  ConsoleOut = ToolConsole();
  static bool registered = false;
  if (!registered) std::atexit(EndedWhileStarting);  // before the show's own exit actions, so it runs after them
  registered = true;
  StartingCommand = command;
  RunStartupSteps();
  StartShow();
  StartingCommand = nullptr;
  SongSeconds = ModuleSeconds("system.xm");
  FramesPlayed = 0;
  return true;
}

namespace {

// Scenes whose frames start from a white band and whose state no other scene reads.
bool SkippableScene(int scene) { return scene == 4 || scene == 5 || scene == 7; }

// The scene the seek is after: those of the kind above before it are left out.
int SkipBefore = 0;
bool DrawsScene(int scene) { return !(SkippableScene(scene) && scene < SkipBefore); }
bool DrawsNothing(int) { return false; }

// One pass of the main loop, drawing every scene but those SkipBefore leaves
// out (or none, with draw false), and one tick.
OfflineFrame OfflinePass(int skipBefore, bool draw = true) {
  auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadProcessorSeconds();
  SkipBefore = skipBefore;
  const FramePass pass = RunFramePass(draw ? DrawsScene : DrawsNothing);
  const double cpu = ThreadProcessorSeconds() - cpuStart;
  OfflineFrame frame{pass.ended, pass.scene,
                     pass.tick,  pass.position,
                     pass.row,   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     cpu};
  OfflineAdvanceFrame();
  ++FramesPlayed;
  return frame;
}

}  // namespace

OfflineFrame RunOfflineFrame() { return OfflinePass(0); }

long long CountShowFrames(std::string& songOver) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The copy plays on silently: its text would repeat the show's.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    long long frames = 0;
    std::string over;
    for (OfflineFrame frame{}; !frame.ended && over.empty(); ++frames) {
      frame = OfflinePass(0, false);
      if (!frame.ended) over = SongOverMessage();
    }
    const std::string answer = over.empty() ? std::to_string(frames) : "-" + over;
    const bool sent = write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  std::string answer;
  char piece[512];
  for (ssize_t n; pid > 0 && ((n = read(channel[0], piece, sizeof piece)) > 0 || (n < 0 && errno == EINTR));)
    if (n > 0) answer.append(piece, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty())
    return -1;
  if (answer[0] == '-') {
    songOver = answer.substr(1);
    return -1;
  }
  return std::stoll(answer);
}

std::string SongOverMessage() {
  // One frame of grace: the status a pass sees is of the music already mixed.
  if (SongSeconds <= 0 || FramesPlayed <= SongSeconds * 60 + 1) return "";
  for (int cue = 0; cue < Cues; ++cue) {
    if (CueFired[cue]) continue;
    const CuePlace place = CueAt(cue);
    std::string where = "position " + std::to_string(place.position);
    if (place.row) where += " row " + std::to_string(place.row);
    return "system.xm: the song ends or loops before the cue of scene " + std::to_string(cue + 2) + " (" + where +
           "), so the show cannot go on";
  }
  return "";
}

bool SeekSceneTick(int scene, std::int32_t tick, OfflineFrame& frame, void (*each)(const OfflineFrame&)) {
  const int skipBefore = OptionPresent("mblur") ? 0 : scene;
  for (;;) {
    frame = OfflinePass(skipBefore);
    if (each) each(frame);
    if (frame.scene == scene && frame.sceneTicks == tick) return true;
    if (frame.ended || frame.scene > scene || (frame.scene == scene && frame.sceneTicks > tick)) return false;
    if (!SongOverMessage().empty()) return false;
  }
}

void JumpToScene(int scene) {
  SwitchToScene(scene);
  // The music plays on from wherever it was: no cue it passes may switch to
  // another scene. (With the closing's cue marked, frames after ClosingTicks
  // report the show's end; the scene still draws them.)
  for (std::uint8_t& fired : CueFired) fired = 1;
}

const std::uint16_t* ShownPage() {
  return reinterpret_cast<const std::uint16_t*>(VideoMemory() + std::uint32_t(DisplayStartLine()) * 1280u);
}

ProgressLine::ProgressLine() : terminal_(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::Show(const std::string& text) {
  if (!terminal_) return;
  std::fprintf(stderr, "\r\033[K%s", text.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!terminal_ || !drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}
