/*
 * Carries the show from its help words to its exit code: music and data first, then the video
 * mode, the keyboard and the song, then one frame pass after another until a pass reports the end.
 * Failures of the video or of the start scene leave early from StartShow, through EndProgram.
 * ShutDown undoes the start before the report is written, and the names collected while loading
 * decide the final exit code.
 */
#include "driver/demo.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "archive/memory_stream.h"
#include "assets/assets.h"
#include "assets/frame_clock.h"
#include "display/display.h"
#include "driver/console_out.h"
#include "driver/exit_report.h"
#include "driver/frame_pass.h"
#include "driver/music_errors.h"
#include "driver/options.h"
#include "driver/player_commands.h"
#include "driver/player_overlay.h"
#include "driver/sequencer.h"
#include "driver/start_music.h"
#include "driver/transport.h"
#include "host/host.h"
#include "host/processor_clock.h"
#include "music/music.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"

void (*AfterFramePass)() = nullptr;
int StartScene = 1;
bool LoopShow = false;

namespace {

Archive* DataArchive = nullptr;

[[noreturn]] void VideoFailure(const char* message) {
  WriteLine(message);
  EndProgram(6);
}

void StartVideo() {
  if (!VesaDetect()) VideoFailure("NO VESA BIOS AVAILABLE");
  if (!VesaGetModeInfo(VideoMode640x480x16)) VideoFailure("VESAMODE 111h (640x480x16Bit) NOT FOUND");
  SetupFrameBuffers();
  if (!VesaSetMode(VideoMode640x480x16)) VideoFailure("UNABLE TO INITIALIZE VESAMODE 111h (640x480x16Bit)");
  Letterbox = 1;
}

}  // namespace

void PrintHelp() {
  WriteLine("");
  WriteLine(" vyr - tamsel final release");
  WriteLine("");
  WriteLine(" mblur      : ACTIVATE MOTION BLURRING (VESA 2.0 ONLY)");
  WriteLine(" vsync      : WAIT FOR VERTICAL SYNC (VESA 2.0 ONLY)");
  WriteLine(" allow16bit : ALLOW 16BIT-MIDAS-OUTPUT");
}

void PrintHelpAndEndIfAsked() {
  if (!OptionPresent("?") && !OptionPresent("h") && !OptionPresent("help")) return;
  PrintHelp();
  EndProgram(0);
}

void StartShow() {
  // Every file the show opens is opened read-only (the host's files are).
  StartMusic();
  // A start the song never reaches is refused before anything else is done.
  if (StartScene > 1 && SongModule && ShowPlaceWithin({StartScene, 0}).scene != StartScene) {
    // The cues are numbered from 0 for scene 2, since scene 1 starts without one: a StartScene of
    // 5 asks for CueAt(3).
    const CuePlace cue = CueAt(StartScene - 2);
    std::fprintf(stderr,
                 "vyr: --scene %d: system.xm never reaches that scene's cue (position %d%s), so the show "
                 "cannot start there\n",
                 StartScene, int(cue.position), cue.row ? (" row " + std::to_string(cue.row)).c_str() : "");
    EndProgram(2);
  }
  DataArchive = OpenArchive("vyr.dat");
  std::fputs("still time left 2 chew some shrooms.. ", ConsoleOut);
  // The text above has no line end, so a line stands open, but only if it went to standard output.
  NoteConsoleLineOpen(ConsoleOut == stdout);
  std::fflush(ConsoleOut);
  LoadAssets();
  CloseArchive(DataArchive);
  StartVideo();
  if (OptionPresent("mblur")) MotionBlur = 1;
  if (OptionPresent("vsync")) TripleBuffer = 0;
  InstallKeyboard();
  ResetSequencer();
  PlayHandle = MusicPlayModule(SongModule, true);
  if (PlayHandle == 0) ReportMusicError();
  // Ticks counted so far are dropped, so loading takes nothing from the show's time. The start
  // scene is set after this, out of reach of the zeroing.
  TotalTicks.store(0);
  SceneTicks.store(0);
  if (StartScene > 1) StartAtScene(StartScene);
}

namespace {

// The processor time of the calling thread: a pass's cost without its waits.
double ThreadMilliseconds() { return ThreadProcessorSeconds() * 1e3; }

}  // namespace

void ShutDown() {
  RemoveKeyboard();
  SetVideoMode(TextMode80x25);
  // Text mode is already back here, so an error line can be read. The song stops before its module
  // is freed, and a pending error ends the run inside ReportMusicError, skipping the later steps
  // and the exit report.
  if (!MusicStopModule(PlayHandle)) ReportMusicError();
  if (!MusicFreeModule(SongModule)) ReportMusicError();
  if (!MusicStopBackground()) ReportMusicError();
  if (!MusicClose()) ReportMusicError();
  if (Cpu.mmx) EndMmx();
}

void RunDemo() {
  PrintHelpAndEndIfAsked();
  StartShow();
  for (;;) {
    ServePlayerKeys();
    // A paused show does not step: it draws only a place set meanwhile.
    if (TransportPaused() && !PlaceWaiting()) {
      // No frame pass runs while paused, so nothing else in this branch would notice Escape.
      if (KeyState[ScanEscape].load(std::memory_order_relaxed)) break;
      WaitForPlayerKeys();
      continue;
    }
    KeepSceneLoop();
    const double begun = ThreadMilliseconds();
    const FramePass pass = RunFramePass();
    NoteFrameCost(ThreadMilliseconds() - begun);
    // Comes before the test for the end, so the last pass gets its step too.
    if (AfterFramePass) AfterFramePass();
    if (!pass.ended) continue;
    // Escape ends a pass just as the closing does; without this second look at the key, a looping
    // show would start over instead of stopping.
    if (LoopShow && !KeyState[ScanEscape].load(std::memory_order_relaxed)) {
      TransportSeek({1, 0});
      continue;
    }
    break;
  }
  ShutDown();
  WriteExitReport();
  // The show played on without what it could not find; the exit code says so.
  const std::vector<std::string>& missing = StreamsNotFound();
  if (missing.empty()) EndProgram(0);
  std::string names;
  // Works on a copy, so the list keeps its backslashes: "credz\mask.pcx" is printed as
  // "credz/mask.pcx".
  for (std::string name : missing) {
    std::replace(name.begin(), name.end(), '\\', '/');
    names += (names.empty() ? "" : ", ") + name;
  }
  std::fprintf(stderr, "vyr: found neither in vyr.dat nor as files: %s\n", names.c_str());
  EndProgram(ExitDataMissing);
}
