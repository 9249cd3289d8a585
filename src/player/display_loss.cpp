// The display going away (the X server ends, the window's connection is killed
// from outside, or it breaks while the window is still opening). Xlib's own
// answer is exit() on the thread that noticed, the window thread: that runs
// the exit handlers while the main loop still draws into the video memory they
// free, or waits on the window thread, which is inside exit.
//
// Instead the window thread is held inside the I/O error handler for good.
// Xlib never returns from it, so the broken connection is never used again
// and Xlib's display lock, which the thread holds there, is never given back
// by hand. The report tells the card and the player; the main loop sees a closed
// window (or no display at all) and ends the show through its own shutdown,
// and the program's exit never joins the held thread.
#include "player/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>

namespace player {

namespace {

void (*ReportLoss)() = nullptr;
std::atomic<bool> Lost{false};
[[noreturn]] void HoldForever() {
  for (;;) pause();
}

int OnIoError(Display*) {
  if (!Lost.exchange(true) && ReportLoss) ReportLoss();
  HoldForever();
}

}  // namespace

void WatchForDisplayLoss(void (*report)()) {
  ReportLoss = report;
  // The handler is Xlib's, not a connection's: set before SDL opens its
  // connection, it already covers the opening.
  XSetIOErrorHandler(OnIoError);
}

}  // namespace player
