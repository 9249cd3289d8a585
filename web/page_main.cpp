// The page's program: the show on the browser host. The page (page.js) calls
// these between the browser's own work: one pass at a time, each one 60 Hz
// tick and 735 samples of music, exactly the offline host's step, so every
// frame and every sample is the one `vyrtool frame` and `vyrtool capture`
// make.
#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/frame_clock.h"
#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/exit_report.h"
#include "driver/frame_pass.h"
#include "driver/options.h"
#include "driver/player_commands.h"
#include "driver/player_overlay.h"
#include "driver/sequencer.h"
#include "driver/startup.h"
#include "driver/transport.h"
#include "host/host.h"
#include "platform/keyboard.h"
#include "player/browser_keys.h"
#include "player/listening_volume.h"
#include "player/overlay.h"
#include "player/player_keys.h"
#include "player/window_view.h"

namespace {

constexpr int Width = 640, Height = 480;
constexpr std::uint64_t HashStart = 0xCBF29CE484222325ull;

bool Started = false, Ended = false;
double PassMilliseconds = 0;
std::uint64_t Digest = HashStart;
std::vector<std::uint8_t> Rgba(std::size_t(Width) * Height * 4);
std::string Text;  // what vyr_overlay and vyr_digest hand out

bool EscapeHeld() { return KeyState[ScanEscape].load(std::memory_order_relaxed) != 0; }

// A place set by a seek, drawn before its pass (the start at a place, a seek
// while paused): the next pass lets its tick pass without drawing it again.
bool Drawn = false, DrawnEnded = false;
void DrawWaitingPlace() {
  if (!PlaceWaiting()) return;
  DrawnEnded = RunFramePass().ended;
  Drawn = true;
}

const std::uint16_t* Shown() {
  return reinterpret_cast<const std::uint16_t*>(VideoMemory() + std::uint32_t(DisplayStartLine()) * Width * 2u);
}

}  // namespace

extern "C" {

// Starts the show at scene 1 to 8 and its tick (1, 0: from the start), with
// motion blur when mblur, and played again from its start after the closing
// when loop (vyr's --loop); 0 when it stands there, ready for passes.
EMSCRIPTEN_KEEPALIVE int vyr_start(int scene, int tick, int mblur, int loop) {
  if (Started) return 1;
  StartHost(HostKind::Offline);
  std::vector<const char*> argv = {"vyr"};
  if (mblur) argv.push_back("mblur");
  SetCommandLine(static_cast<int>(argv.size()), argv.data());
  ConsoleOut = stdout;
  RunStartupSteps();
  StartShow();
  LoopShow = loop != 0;
  Started = true;
  // The frame at the place, drawn as vyrtool frame draws it; the passes go on
  // from there.
  if (scene != 1 || tick != 0) {
    TransportSeek({scene, tick});
    DrawWaitingPlace();
  }
  return 0;
}

// One pass of the main loop and its tick, as the window's loop runs them: 0
// drawn, 1 the show has ended, 2 paused (nothing drawn, no time passed). A
// place already drawn (vyr_draw) is not drawn again: its tick passes now.
EMSCRIPTEN_KEEPALIVE int vyr_pass() {
  if (!Started || Ended) return 1;
  if (TransportPaused() && !PlaceWaiting()) return EscapeHeld() ? 1 : 2;
  bool done = DrawnEnded;
  if (!Drawn) {
    const auto begun = std::chrono::steady_clock::now();
    KeepSceneLoop();
    done = RunFramePass().ended;
    PassMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    NoteFrameCost(PassMilliseconds);
  }
  Drawn = false;
  OfflineAdvanceFrame();
  player::BrowserKeysAfterPass();
  if (done && LoopShow && !EscapeHeld()) {
    TransportSeek({1, 0});
    done = false;
  }
  return done ? 1 : 0;
}

// The player's keys queued since the last call served, as the window's loop
// serves them between passes: bit 0 of the answer says the show is paused,
// bit 1 that a place waits to be drawn (a seek).
EMSCRIPTEN_KEEPALIVE int vyr_serve_keys() {
  ServePlayerKeys();
  return (TransportPaused() ? 1 : 0) | (PlaceWaiting() ? 2 : 0);
}
// The place set by a seek drawn now, without its tick passing (while paused).
EMSCRIPTEN_KEEPALIVE void vyr_draw() { DrawWaitingPlace(); }
// The show put at a place (the one heard when the player paused, which the
// passes run ahead of) and drawn there.
EMSCRIPTEN_KEEPALIVE void vyr_seek(int scene, int tick) {
  TransportSeek({scene, tick});
  DrawWaitingPlace();
}
EMSCRIPTEN_KEEPALIVE int vyr_key(const char* code, int pressed, int repeat, int shift, int ctrl, int alt) {
  return player::BrowserKey(code, pressed, repeat, shift, ctrl, alt) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int vyr_paused() { return TransportPaused() ? 1 : 0; }

// The frame last drawn: its scene and tick, and the pass's time on the clock.
EMSCRIPTEN_KEEPALIVE int vyr_scene() { return LastDrawnPlace().scene; }
EMSCRIPTEN_KEEPALIVE int vyr_tick() { return LastDrawnPlace().tick; }
EMSCRIPTEN_KEEPALIVE double vyr_pass_ms() { return PassMilliseconds; }

// The samples the last pass mixed: interleaved 16-bit stereo at 44100 Hz.
EMSCRIPTEN_KEEPALIVE const std::int16_t* vyr_audio() { return OfflineAudio().data(); }
EMSCRIPTEN_KEEPALIVE int vyr_audio_frames() { return static_cast<int>(OfflineAudio().size() / 2); }

// The picture on display as RGBA, the lines the window shows of it (the band
// alone, or all 480), widened as the tools' PNG files widen it.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vyr_picture(int band) {
  const player::WindowView view = player::ViewOf(WindowConfig{.band = band != 0});
  const std::uint16_t* p = Shown() + std::size_t(view.top) * Width;
  std::uint8_t* out = Rgba.data();
  for (int i = 0; i < view.lines * Width; ++i, out += 4) {
    const std::uint32_t c = p[i], red = c >> 11, green = (c >> 5) & 63, blue = c & 31;
    out[0] = static_cast<std::uint8_t>(red << 3 | red >> 2);
    out[1] = static_cast<std::uint8_t>(green << 2 | green >> 4);
    out[2] = static_cast<std::uint8_t>(blue << 3 | blue >> 2);
    out[3] = 255;
  }
  return Rgba.data();
}
EMSCRIPTEN_KEEPALIVE int vyr_picture_top(int band) { return player::ViewOf(WindowConfig{.band = band != 0}).top; }
EMSCRIPTEN_KEEPALIVE int vyr_picture_lines(int band) { return player::ViewOf(WindowConfig{.band = band != 0}).lines; }

// The whole screen's frames hashed as vyrtool capture --digest hashes them
// (FNV-1a over 64-bit words), for the test that holds the two together.
EMSCRIPTEN_KEEPALIVE void vyr_digest_reset() { Digest = HashStart; }
EMSCRIPTEN_KEEPALIVE void vyr_digest_frame() {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(Shown());
  for (std::size_t i = 0; i < std::size_t(Width) * Height * 2; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    Digest = (Digest ^ word) * 0x100000001B3ull;
  }
}
EMSCRIPTEN_KEEPALIVE const char* vyr_digest() {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Digest));
  Text = text;
  return Text.c_str();
}

// A picture shown on the page now (the overlay's rate of pictures shown).
EMSCRIPTEN_KEEPALIVE void vyr_picture_shown() { player::NotePictureShown(std::chrono::steady_clock::now()); }

// Tab's overlay: its lines, or "" while it is off.
EMSCRIPTEN_KEEPALIVE const char* vyr_overlay() {
  Text = player::OverlayShown() ? player::OverlayTextNow(std::chrono::steady_clock::now()) : "";
  return Text.c_str();
}

// The listener's volume (0 to 100) and mute, which the page applies to what it plays.
EMSCRIPTEN_KEEPALIVE int vyr_volume() { return ListeningVolume(); }
EMSCRIPTEN_KEEPALIVE int vyr_muted() { return ListeningMuted() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void vyr_set_volume(int percent) { SetListeningVolume(percent); }

// The end of the show: the music and the video mode undone, and the exit
// report written to the console (the page's print).
EMSCRIPTEN_KEEPALIVE void vyr_end() {
  if (!Started || Ended) return;
  Ended = true;
  ShutDown();
  WriteExitReport();
  std::fflush(stdout);
}

}  // extern "C"

int main() { return 0; }
