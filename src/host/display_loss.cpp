// The display going away (the X server ends, or the window's connection is
// killed from outside). Xlib's own answer is exit() on the thread that noticed,
// the window thread, while the main loop still draws into the video memory
// that the exit actions free. Instead the call that failed returns, the loss
// is reported, and the window thread ends its loop; the main loop sees a
// closed window and ends the show through its own shutdown.
#include "host/display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace host {

namespace {

void (*ReportLoss)() = nullptr;
std::atomic<bool> Lost{false};
XErrorHandler PreviousErrorHandler = nullptr;

int OnIoError(Display*) {
  if (!Lost.exchange(true) && ReportLoss) ReportLoss();
  return 0;
}

// In place of exit(): Xlib returns from the call that found the loss, and
// every later call on the connection returns at once. Xlib took the display's
// user lock for the exit it expected; given back, so that the libraries'
// exit handlers can still take it.
void KeepRunning(Display* display, void*) { XUnlockDisplay(display); }

// The GL library makes up errors for a connection that is gone; they are not
// the program's to die of. Any other goes where it went before, once: SDL's
// handler, set up again by a later start of its video, may pass it back here.
int OnError(Display* display, XErrorEvent* error) {
  static thread_local bool passing = false;
  if (Lost.load() || passing || !PreviousErrorHandler) return 0;
  passing = true;
  int result = PreviousErrorHandler(display, error);
  passing = false;
  return result;
}

}  // namespace

void WatchForDisplayLoss(void (*report)()) {
  ReportLoss = report;
  Lost.store(false);
  // SDL names its connection only through a window: a hidden one, at once destroyed.
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(info.info.x11.display, KeepRunning, nullptr);
    XErrorHandler previous = XSetErrorHandler(OnError);
    if (previous != OnError) PreviousErrorHandler = previous;
  }
  SDL_DestroyWindow(window);
}

}  // namespace host
