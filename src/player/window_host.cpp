// The monitor: a thread that, at each 60 Hz refresh of the card, shows the
// picture the card handed over (the page at its display start) in an SDL2
// window, scaled with its 4:3 shape kept (16:9 when it shows the band alone),
// and turns key events into keyboard-controller bytes. Alt+Enter toggles
// fullscreen, F12 saves the picture shown, Tab shows the player's overlay
// over it; closing the window holds Escape down. The card never calls it:
// the thread plugs in as the card's monitor, answers its question whether a
// display exists, reads at each refresh whether the card shows graphics, and
// takes the picture and its name from it.
#include "player/window_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/keyboard_controller.h"
#include "host/sdl_driver.h"
#include "host/video_card.h"
#include "player/display_loss.h"
#include "player/key_hold.h"
#include "player/overlay.h"
#include "player/player_keys.h"
#include "player/screenshot.h"
#include "player/settings_file.h"
#include "player/window_view.h"

namespace player {

namespace {

using host::Clock;
using host::PictureHeight;
using host::PictureWidth;

// Never destroyed: exit() may run while the main thread still waits on them
// (called on the window thread by Xlib's handler of a protocol error).
std::mutex& Lock = *new std::mutex;
std::condition_variable& Changed = *new std::condition_variable;
std::thread Monitor;
std::atomic<bool> Quit{false};
std::atomic<bool> Opened{false};  // the card heard that a display exists
bool MonitorEnded = false;        // under Lock

// Called on the window thread, which is then held for good (display_loss.h).
// Lost while the window host starts, there is no display; lost later, it is a
// closed window: Escape held down.
void OnDisplayLost() {
  ErrorLine("vyr: the connection to the display was lost\n");
  {
    std::lock_guard<std::mutex> g(Lock);
    host::NoteDisplayLost();
  }
  Changed.notify_all();
  if (!Opened.load()) {
    host::AnswerDisplayQuestion(false);
  } else {
    KeyboardControllerReceive(0x01);
    EndPlayerKeys();
  }
}

bool UsableVideoDriver() {
  return host::SdlDriverUsable(SDL_GetCurrentVideoDriver(), "SDL_VIDEODRIVER", {"offscreen", "dummy"});
}

// Whether this machine has a graphics device OpenGL could draw with: a DRM
// node (Mesa's drivers, NVIDIA's with its DRM module) or NVIDIA's own.
bool GraphicsDevicePresent() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if ((name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) && access(entry.path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

// True when OpenGL would be drawn by the processor (Mesa's llvmpipe or
// softpipe, as under Xvfb), or when there is none: then scaling the picture
// ourselves into the window surface beats every renderer SDL offers.
// Without a graphics device that is known without asking OpenGL: Mesa's GLX
// talks to the X server past Xlib, and crashes (SIGSEGV) instead of reporting
// when the server goes away while it asks.
bool OnlySoftwareOpenGl() {
  if (!GraphicsDevicePresent()) return true;
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!probe) return true;
  bool software = true;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned GlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = getString ? reinterpret_cast<const char*>(getString(GlRenderer)) : nullptr;
    software = !name || std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
               std::strstr(name, "Software") || std::strstr(name, "SWR");
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return software;
}

// The software path: the picture scaled (nearest pixel) into the window's own
// surface through a table from RGB565 to the surface's pixel format.
struct SurfacePath {
  SDL_Surface* surface = nullptr;  // owned by the window
  int width = 0, height = 0;
  int lines = PictureHeight;  // picture lines shown, from the source pointer on
  SDL_Rect picture{0, 0, 0, 0};
  std::vector<std::uint32_t> colours;  // RGB565 -> surface pixel
  std::vector<int> columns;            // destination x -> source x
  // Smoothing (without --nearest): per destination column or line, the source
  // pixel before its centre and the next one's weight, in 256ths.
  bool smooth = false;
  std::vector<int> fromX, weightX;
  std::vector<std::uint16_t> shown;  // the picture on the surface now
  bool whole = true;                 // the whole surface must be drawn

  // After a resize or a mode change the surface is new: clear it, bars and all.
  bool Refresh(SDL_Window* window, const WindowView& view) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) return false;
    if (s == surface && s->w == width && s->h == height) return true;
    surface = s;
    width = s->w;
    height = s->h;
    lines = view.lines;
    WindowRect fit = FitView(view, width, height, WindowSettings().integer);
    picture = SDL_Rect{fit.x, fit.y, fit.w, fit.h};
    columns.resize(std::size_t(picture.w));
    for (int x = 0; x < picture.w; ++x) columns[std::size_t(x)] = x * PictureWidth / picture.w;
    smooth = !WindowSettings().nearest && s->format->BytesPerPixel == 4;
    fromX.resize(std::size_t(picture.w));
    weightX.resize(std::size_t(picture.w));
    for (int x = 0; x < picture.w; ++x)
      Between(x, picture.w, PictureWidth, fromX[std::size_t(x)], weightX[std::size_t(x)]);
    colours.resize(65536);
    for (std::uint32_t c = 0; c < 65536; ++c) {
      std::uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
      colours[c] = SDL_MapRGB(s->format, static_cast<Uint8>(r << 3 | r >> 2), static_cast<Uint8>(g << 2 | g >> 4),
                              static_cast<Uint8>(b << 3 | b >> 2));
    }
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
    whole = true;
    return true;
  }

  // Draws the picture's rows first to last (those that changed; the letterbox
  // bars never do) into the surface lines that show them.
  // Whole-number enlargement of at least 2, for scanlines: the lines of one
  // picture row; 0 otherwise.
  int RowLines() const {
    if (picture.h % lines || picture.w % PictureWidth || picture.h / lines != picture.w / PictureWidth) return 0;
    return picture.h / lines >= 2 ? picture.h / lines : 0;
  }

  // Where destination pixel d of n falls among the source's size pixels: the
  // one before its centre, and the weight of the one after it.
  static void Between(int d, int n, int size, int& from, int& weight) {
    const long long at = std::max(0LL, (2LL * d + 1) * size * 256 / (2LL * n) - 128);
    from = std::min(int(at >> 8), size - 1);
    weight = from == size - 1 ? 0 : int(at & 255);
  }

  // a and b mixed, weight 256ths of b: each of the four bytes apart.
  static std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
    const std::uint32_t ag = ((((a >> 8) & 0xFF00FFu) * keep + ((b >> 8) & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
    return rb | ag << 8;
  }

  // One line of the picture smoothed: each pixel the mix of the four source
  // pixels around its centre.
  void SmoothLine(std::uint32_t* out, const std::uint16_t* source, int y) {
    int row, weightY;
    Between(y, picture.h, lines, row, weightY);
    const std::uint16_t* top = source + row * PictureWidth;
    const std::uint16_t* bottom = top + (weightY ? PictureWidth : 0);
    for (int x = 0; x < picture.w; ++x) {
      const int from = fromX[std::size_t(x)], next = from + (weightX[std::size_t(x)] ? 1 : 0);
      const std::uint32_t w = std::uint32_t(weightX[std::size_t(x)]);
      out[x] = Mix(Mix(colours[top[from]], colours[top[next]], w), Mix(colours[bottom[from]], colours[bottom[next]], w),
                   std::uint32_t(weightY));
    }
  }

  template <typename Pixel>
  void Scale(const std::uint16_t* source, int yBegin, int yEnd, bool scanlines) {
    const int rowLines = scanlines ? RowLines() : 0;
    const auto* f = surface->format;
    // Each channel halved: the darker line of a scanline pair.
    const Pixel half =
        static_cast<Pixel>(((f->Rmask >> 1) & f->Rmask) | ((f->Gmask >> 1) & f->Gmask) | ((f->Bmask >> 1) & f->Bmask));
    const int bytes = int(sizeof(Pixel));
    auto* base = static_cast<std::uint8_t*>(surface->pixels) + picture.y * surface->pitch + picture.x * bytes;
    int lastRow = -1;
    const std::uint8_t* last = nullptr;
    for (int y = yBegin; y < yEnd; ++y) {
      std::uint8_t* line = base + y * surface->pitch;
      int row = y * lines / picture.h;
      if (smooth) {  // only for a surface of four bytes a pixel
        SmoothLine(reinterpret_cast<std::uint32_t*>(line), source, y);
      } else if (row == lastRow) {
        std::memcpy(line, last, std::size_t(picture.w) * sizeof(Pixel));
      } else if (picture.w == 2 * PictureWidth) {  // twice the mode's size: each pixel twice
        const std::uint16_t* in = source + row * PictureWidth;
        auto* out = reinterpret_cast<Pixel*>(line);
        for (int x = 0; x < PictureWidth; ++x) out[2 * x] = out[2 * x + 1] = static_cast<Pixel>(colours[in[x]]);
      } else {
        const std::uint16_t* in = source + row * PictureWidth;
        auto* out = reinterpret_cast<Pixel*>(line);
        for (int x = 0; x < picture.w; ++x) out[x] = static_cast<Pixel>(colours[in[columns[std::size_t(x)]]]);
      }
      lastRow = row;
      last = line;
      if (rowLines && y % rowLines == rowLines - 1) {
        auto* out = reinterpret_cast<Pixel*>(line);
        for (int x = 0; x < picture.w; ++x) out[x] = static_cast<Pixel>((out[x] >> 1) & half);
      }
    }
  }

  void Show(SDL_Window* window, const WindowView& view, const std::uint16_t* source, bool redraw, bool scanlines) {
    if (!Refresh(window, view) || picture.w <= 0 || picture.h <= 0) return;
    const std::size_t rowBytes = PictureWidth * 2;
    int first = 0, last = lines - 1;
    if (!whole && !redraw && !shown.empty()) {
      auto same = [&](int row) {
        return std::memcmp(source + row * PictureWidth, shown.data() + row * PictureWidth, rowBytes) == 0;
      };
      while (first <= last && same(first)) ++first;
      while (last >= first && same(last)) --last;
      if (first > last) return;
    }
    shown.assign(source, source + PictureWidth * lines);
    whole = false;
    // A smoothed line mixes two rows: those beside a changed one change too.
    if (smooth) first = std::max(0, first - 1), last = std::min(lines - 1, last + 1);
    // The surface lines whose source row is first to last.
    int yBegin = (first * picture.h + lines - 1) / lines;
    int yEnd = std::min(picture.h, ((last + 1) * picture.h + lines - 1) / lines);
    SDL_Rect changed{picture.x, picture.y + yBegin, picture.w, yEnd - yBegin};
    if (changed.h <= 0) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    switch (surface->format->BytesPerPixel) {
      case 4: Scale<std::uint32_t>(source, yBegin, yEnd, scanlines); break;
      case 2: Scale<std::uint16_t>(source, yBegin, yEnd, scanlines); break;
      default: {
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint16_t*>(source), PictureWidth, lines,
                                                               16, PictureWidth * 2, SDL_PIXELFORMAT_RGB565);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (from) SDL_BlitScaled(from, nullptr, surface, &picture);
        SDL_FreeSurface(from);
        SDL_UpdateWindowSurfaceRects(window, &picture, 1);
        return;
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurfaceRects(window, &changed, 1);
  }
};

// The display SDL was asked to open, for a line saying it could not be.
std::string DisplayName() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  if (driver && *driver) return std::string("of SDL's driver ") + driver;
  if (x && *x) return std::string("\"") + x + "\"";
  return std::string("\"") + (wayland ? wayland : "") + "\"";
}

// F12's folder, named whole so the user knows where to look.
std::string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string("the current folder") : here.string();
}

struct Screen {
  SDL_Window* window = nullptr;
  // With a GPU: a streaming texture that the GPU scales.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // Without one: the window surface.
  SurfacePath surface;
  bool software = false;
  bool scanlines = false;
  bool integerScale = false;
  SDL_Texture* lineTexture = nullptr;  // the scanlines over a GPU's picture
  int lineRows = 0;
  WindowView view{0, PictureHeight};
  std::string overlay;                  // the overlay's text on the window now
  std::vector<std::uint16_t> overlaid;  // the picture with the overlay drawn in

  void Open(bool onlySoftwareGl) {
    const WindowConfig& config = WindowSettings();
    view = ViewOf(config);
    int display = config.display;
    if (display >= SDL_GetNumVideoDisplays()) {
      std::fprintf(stderr, "vyr: there is no screen %d; the window opens on screen 0\n", display);
      display = 0;
    }
    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(display, &usable);
    WindowRect size = OpeningSize(config, usable.w, usable.h);
    const int scale = OpeningScale(config, usable.w, usable.h);
    if (config.scale > scale)
      std::fprintf(stderr, "vyr: a window %d times the picture does not fit the screen (%d x %d); it opens %d times\n",
                   config.scale, usable.w, usable.h, scale);
    window = SDL_CreateWindow("vyr", SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              size.w, size.h,
                              SDL_WINDOW_RESIZABLE | (config.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window) {
      ErrorLine("vyr: cannot open a window on the display %s: %s\n", DisplayName().c_str(), SDL_GetError());
      return;
    }
    scanlines = config.scanlines;
    integerScale = config.integer;
    software = onlySoftwareGl && !std::getenv("SDL_RENDER_DRIVER");
    if (!software) {
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, config.nearest ? "nearest" : "linear");
      renderer = SDL_CreateRenderer(window, -1, 0);
      if (renderer) {
        SDL_RenderSetLogicalSize(renderer, PictureWidth, view.lines);  // letterboxes to keep the shape
        if (config.integer) SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, PictureWidth,
                                    PictureHeight);
      }
      software = !texture;
    }
    SDL_ShowCursor(SDL_DISABLE);
  }

  // Over the picture the GPU enlarged by a whole number k of at least 2, a
  // texture k times the picture's height that darkens the last of each row's
  // k lines, drawn pixel for pixel.
  void DrawScanlines() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return;
    const int k = std::min(w / PictureWidth, h / view.lines);
    const bool exact = integerScale || (w == k * PictureWidth || h == k * view.lines);
    if (k < 2 || !exact) return;
    if (!lineTexture || lineRows != k * view.lines) {
      if (lineTexture) SDL_DestroyTexture(lineTexture);
      lineRows = k * view.lines;
      lineTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, lineRows);
      if (!lineTexture) return;
      std::vector<std::uint32_t> rows(std::size_t(lineRows), 0);
      for (int y = k - 1; y < lineRows; y += k) rows[std::size_t(y)] = 0x80000000u;
      SDL_UpdateTexture(lineTexture, nullptr, rows.data(), 4);
      SDL_SetTextureBlendMode(lineTexture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(lineTexture, SDL_ScaleModeNearest);
    }
    SDL_RenderCopy(renderer, lineTexture, nullptr, nullptr);
  }

  void Close() {
    if (lineTexture) SDL_DestroyTexture(lineTexture);
    lineTexture = nullptr;
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    surface = SurfacePath{};
    SDL_ShowCursor(SDL_ENABLE);
  }

  void Show(const std::uint16_t* picture, bool redraw, const std::string& text) {
    if (!window) return;
    overlay = text;
    if (!text.empty()) {
      overlaid.assign(picture, picture + PictureWidth * PictureHeight);
      DrawOverlay(overlaid.data(), PictureWidth, view.top, text);
      picture = overlaid.data();
    }
    if (software) {
      surface.Show(window, view, picture + view.top * PictureWidth, redraw, scanlines);
      return;
    }
    SDL_UpdateTexture(texture, nullptr, picture, PictureWidth * 2);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect shown{0, view.top, PictureWidth, view.lines};
    SDL_RenderCopy(renderer, texture, &shown, nullptr);
    if (scanlines) DrawScanlines();
    SDL_RenderPresent(renderer);
  }

  void ToggleFullscreen() {
    if (!window) return;
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    RememberSettings([full](UserSettings& s) { s.fullscreen = !full; });
  }

  void ToggleScanlines() {
    scanlines = !scanlines;
    surface.whole = true;
    RememberSettings([this](UserSettings& s) { s.scanlines = scanlines; });
  }

  // The window's own keys here; the player's go to the main loop.
  void Take(const PlayerKey& key) {
    switch (key.action) {
      case PlayerAction::Fullscreen: ToggleFullscreen(); break;
      case PlayerAction::Screenshot: SaveShown(); break;
      case PlayerAction::Overlay: ToggleOverlay(); break;
      case PlayerAction::Scanlines: ToggleScanlines(); break;
      default: QueuePlayerKey(key); break;
    }
  }

  // The picture as the window shows it (the band alone, or all of it), to a
  // new file in the current folder.
  // Named with the scene and tick of the frame drawn into the page shown:
  // vyrtool frame draws it again, paused or playing.
  void SaveShown() {
    const FrameName place = host::CurrentPictureName();
    std::string why;
    const std::string name =
        SaveScreenshot(host::CurrentPicture() + view.top * PictureWidth, PictureWidth, view.lines, &why);
    if (name.empty())
      ErrorLine("vyr: cannot save the picture in %s: %s\n", CurrentFolder().c_str(), why.c_str());
    else if (place.scene == 0)  // the window shows the black of the mode set
      ErrorLine("vyr: saved %s/%s (before the show's first frame)\n", CurrentFolder().c_str(), name.c_str());
    else
      ErrorLine("vyr: saved %s/%s (scene %d, tick %d)\n", CurrentFolder().c_str(), name.c_str(), place.scene,
                int(place.tick));
  }
};

// Refreshes shown while the window is open, for VYR_HOST_STATS.
struct RefreshCount {
  long count = 0;
  Clock::time_point first, last;

  void Add() {
    last = Clock::now();
    if (count++ == 0) first = last;
  }
  void Report() {
    if (count > 1 && std::getenv("VYR_HOST_STATS"))
      std::fprintf(stderr, "window: %ld refreshes in %.2f s, %.2f Hz\n", count,
                   std::chrono::duration<double>(last - first).count(),
                   double(count - 1) / std::chrono::duration<double>(last - first).count());
    *this = RefreshCount{};
  }
};

void Deliver(int scancode, bool pressed) {
  std::uint8_t bytes[2];
  int n = host::ScanCodeBytes(scancode, pressed, bytes);
  for (int i = 0; i < n; ++i) KeyboardControllerReceive(bytes[i]);
  if (scancode == SDL_SCANCODE_ESCAPE && pressed) EndPlayerKeys();
}

// Returns true when the window needs drawing again (shown, resized, exposed).
bool PumpEvents(Screen& screen, bool& escapeHeld, KeyHold& hold) {
  bool redraw = false;
  for (int scancode : hold.Due(PlayerKeysTaken())) Deliver(scancode, false);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_KEYDOWN:
        if (PlayerKey key = PlayerKeyFor(e.key.keysym.sym, e.key.keysym.mod); key.action != PlayerAction::None) {
          if (!e.key.repeat || key.action == PlayerAction::Step) screen.Take(key);
          redraw = redraw || key.action == PlayerAction::Scanlines;
          break;
        }
        if (!e.key.repeat) hold.Press(e.key.keysym.scancode, PlayerKeysTaken());
        Deliver(e.key.keysym.scancode, true);
        break;
      case SDL_KEYUP:
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE && escapeHeld) break;
        // The show never saw these go down.
        if (PlayerKeyFor(e.key.keysym.sym, e.key.keysym.mod).action != PlayerAction::None) break;
        if (hold.Release(e.key.keysym.scancode, PlayerKeysTaken())) Deliver(e.key.keysym.scancode, false);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) QueuePlayerKey({PlayerAction::FocusLost});
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) QueuePlayerKey({PlayerAction::FocusGained});
        redraw = redraw || e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
        break;
      case SDL_QUIT:
        escapeHeld = true;
        KeyboardControllerReceive(0x01);
        EndPlayerKeys();
        break;
      default: break;
    }
  }
  return redraw;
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

void RunMonitorUntilQuit() {
  if (!host::WaitForDisplayQuestion()) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window surface as X11 gives it, not a texture of a software renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  bool ok = DisplayServerPresent();
  if (ok) WatchForDisplayLoss(OnDisplayLost);
  if (ok && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    ErrorLine("vyr: cannot open the display %s: %s\n", DisplayName().c_str(), SDL_GetError());
    ok = false;
  }
  if (ok && !UsableVideoDriver()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ok = false;
  }
  if (ok) WatchForDisplayLoss(OnDisplayLost);
  Opened.store(ok);
  host::AnswerDisplayQuestion(ok);
  if (!ok) return;

  Screen screen;
  RefreshCount refreshes;
  bool softwareGl = false, probed = false;
  bool escapeHeld = false;
  KeyHold hold;
  std::int64_t refresh = host::RefreshNumber(Clock::now()) + 1;
  while (!Quit.load()) {
    // Woken inside the retrace, by when the main loop has usually handed the
    // picture of this refresh over already.
    std::this_thread::sleep_until(host::RefreshTime(refresh) + std::chrono::milliseconds(1));
    bool redraw = false;
    bool want = host::GraphicsModeShown() && !Quit.load();
    if (want && !screen.window) {
      if (!probed) softwareGl = OnlySoftwareOpenGl();
      probed = true;
      screen.Open(softwareGl);
      redraw = true;
    }
    if (!want && screen.window) {
      screen.Close();
      refreshes.Report();
    }
    redraw = PumpEvents(screen, escapeHeld, hold) || redraw;
    host::CatchUpPicture(refresh);
    const std::uint16_t* picture = host::TakePicture();
    if (picture && screen.window) NotePictureShown(Clock::now());
    const std::string overlay = OverlayTextNow(Clock::now());
    if (screen.window && (picture || redraw || overlay != screen.overlay)) {
      screen.Show(host::CurrentPicture(), redraw, overlay);
      if (picture) refreshes.Add();
    }
    // A refresh missed while drawing is skipped, not caught up.
    refresh = std::max(refresh + 1, host::RefreshNumber(Clock::now()) + 1);
  }
  refreshes.Report();
  screen.Close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void RunMonitor() {
  RunMonitorUntilQuit();
  {
    std::lock_guard<std::mutex> g(Lock);
    MonitorEnded = true;
  }
  Changed.notify_all();
}

}  // namespace

void StartWindowHost() {
  static bool registered = false;
  if (!registered) std::atexit(StopWindowHost);
  registered = true;
  ResetPlayerKeys();
  // A lost connection is not opened again: the thread that held it never ends.
  if (host::DisplayWasLost() || Monitor.joinable()) return;
  {
    std::lock_guard<std::mutex> g(Lock);
    MonitorEnded = false;
  }
  Quit = false;
  Opened = false;
  host::PlugMonitor();
  Monitor = std::thread(RunMonitor);
}

void StopWindowHost() {
  Quit.store(true);
  host::UnplugMonitor();
  // exit() called on the window thread, as Xlib's handler of a protocol error does.
  if (Monitor.joinable() && Monitor.get_id() == std::this_thread::get_id()) Monitor.detach();
  if (Monitor.joinable()) {
    // The display may be lost at any moment of the window's teardown too; a
    // thread held for good after that is left where it is, not waited for.
    std::unique_lock<std::mutex> g(Lock);
    Changed.wait(g, [] { return MonitorEnded || host::DisplayWasLost(); });
    g.unlock();
    if (MonitorEnded)
      Monitor.join();
    else
      Monitor.detach();
  }
}

}  // namespace player
