// The monitor: a thread that, once per display refresh, shows the page at the
// card's display start in an SDL2 window (scaled, 4:3 kept), raises the
// retrace bit of port 3DAh around that moment, and turns key events into
// keyboard-controller bytes. Alt+Enter toggles fullscreen; closing the window
// holds Escape down.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/host.h"
#include "host/keyboard_controller.h"
#include "host/sdl_driver.h"
#include "host/video_card.h"

namespace host {

namespace {

// Runs the window on its own thread, so all SDL window work stays there. WindowHostAvailable
// starts RunMonitor on the first question and waits on Changed until the thread has put its answer
// in Display, both under Lock. RunMonitor then loops once a refresh: it opens or closes the window
// as WantWindow asks, passes on the keys and draws the page. StopWindowHost ends the loop through
// Quit, joins the thread and resets Display, so that a later question starts a new one.
enum class Probe { NotAsked, Asking, Yes, No };

std::mutex Lock;
std::condition_variable Changed;
Probe Display = Probe::NotAsked;
std::thread Monitor;
std::atomic<bool> Quit{false};
std::atomic<bool> WantWindow{false};

bool UsableVideoDriver() {
  return SdlDriverUsable(SDL_GetCurrentVideoDriver(), "SDL_VIDEODRIVER", {"offscreen", "dummy"});
}

struct Screen {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;

  // A failed step returns early with what exists so far; without a texture Show draws nothing.
  void Open() {
    // Twice the mode's size when the screen has room for it.
    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(0, &usable);
    // A usable area of 1366 x 728 is wide enough but too low for 960 lines, so it gets scale 1.
    int scale = (usable.w >= 1280 && usable.h >= 960) ? 2 : 1;
    window = SDL_CreateWindow("vyr", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                              SDL_WINDOW_RESIZABLE);
    if (!window) return;
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return;
    // SDL reads this hint when a texture is created, so it must be set before SDL_CreateTexture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(renderer, 640, 480);  // letterboxes to keep 4:3
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    SDL_ShowCursor(SDL_DISABLE);
  }

  // Goes in reverse order of creation, as the texture belongs to the renderer and the renderer to
  // the window. The null pointers let the loop open a new window later.
  void Close() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_ShowCursor(SDL_ENABLE);
  }

  void Show() {
    if (!texture) return;
    // A line is 640 pixels of 2 bytes, 1280 in all: display start 480 is byte 614400, the second
    // page.
    const std::uint8_t* page = Vram() + std::uint32_t(DisplayStart.load()) * 1280u;
    SDL_UpdateTexture(texture, nullptr, page, 1280);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }

  void ToggleFullscreen() {
    if (!window) return;
    bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
};

void Deliver(int scancode, bool pressed) {
  std::uint8_t bytes[2];
  int n = ScanCodeBytes(scancode, pressed, bytes);
  for (int i = 0; i < n; ++i) KeyboardControllerReceive(bytes[i]);
}

void PumpEvents(Screen& screen, bool& escapeHeld) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_KEYDOWN:
        if (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
          // Key repeat is ignored, or holding Alt+Enter would switch back and forth.
          if (!e.key.repeat) screen.ToggleFullscreen();
          break;
        }
        Deliver(e.key.keysym.scancode, true);
        break;
      case SDL_KEYUP:
        // Once the window was closed, a real release of Escape must not undo the held key.
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE && escapeHeld) break;
        Deliver(e.key.keysym.scancode, false);
        break;
      case SDL_QUIT:
        escapeHeld = true;
        // 01h is the make code of Escape; no break code follows it.
        KeyboardControllerReceive(0x01);
        break;
      default:
        break;
    }
  }
}

// Without a display server and without a driver chosen by name there is
// nothing to show a window on; asking SDL would only probe (and complain).
bool DisplayServerPresent() {
  if (std::getenv("SDL_VIDEODRIVER")) return true;
  if (std::getenv("WAYLAND_DISPLAY")) return true;
  if (std::getenv("DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return true;
  }
  return false;
}

void RunMonitor() {
  // Without this SDL would turn SIGINT and SIGTERM into SDL_QUIT events. It must come before the
  // subsystem starts.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  bool ok = DisplayServerPresent() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (ok && !UsableVideoDriver()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ok = false;
  }
  {
    std::lock_guard<std::mutex> g(Lock);
    Display = ok ? Probe::Yes : Probe::No;
  }
  Changed.notify_all();
  if (!ok) return;

  SDL_DisplayMode mode;
  int hz = (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) ? mode.refresh_rate : 60;
  const auto period = std::chrono::nanoseconds(1'000'000'000 / hz);
  auto next = std::chrono::steady_clock::now();
  Screen screen;
  bool escapeHeld = false;
  while (!Quit.load()) {
    // Adding to the planned time, not to the time of waking, keeps a late wake-up from shifting
    // the later refreshes.
    next += period;
    std::this_thread::sleep_until(next);
    InRetrace.store(true, std::memory_order_release);
    bool want = WantWindow.load();
    if (want && !screen.window) screen.Open();
    if (!want && screen.window) screen.Close();
    PumpEvents(screen, escapeHeld);
    screen.Show();
    // Holds the bit for 600 microseconds after the drawing, so that a polling loop can catch it
    // even when the drawing was quick.
    std::this_thread::sleep_for(std::chrono::microseconds(600));
    InRetrace.store(false, std::memory_order_release);
    // More than four periods behind (about 67 ms at 60 Hz), the schedule starts again from now;
    // otherwise the loop would run without sleeping until it had caught up.
    if (std::chrono::steady_clock::now() > next + 4 * period) next = std::chrono::steady_clock::now();
  }
  screen.Close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

bool WindowHostAvailable() {
  std::unique_lock<std::mutex> g(Lock);
  if (Display == Probe::NotAsked) {
    Display = Probe::Asking;
    Quit = false;
    Monitor = std::thread(RunMonitor);
  }
  Changed.wait(g, [] { return Display != Probe::Asking; });
  return Display == Probe::Yes;
}

void WindowHostModeSet(bool graphics) { WantWindow.store(graphics); }

void StopWindowHost() {
  Quit.store(true);
  // Joined before Lock is taken: the thread needs Lock to publish its answer, so holding it here
  // could block both.
  if (Monitor.joinable()) Monitor.join();
  std::lock_guard<std::mutex> g(Lock);
  Display = Probe::NotAsked;
  InRetrace.store(false);
}

}  // namespace host
