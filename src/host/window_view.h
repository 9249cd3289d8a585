// Inside the host: which lines of the card's picture the window shows, how
// large it opens and where the picture sits in it.
#pragma once
#include "host/host.h"

namespace host {

struct WindowView {
  int top;    // the first picture line shown
  int lines;  // how many: all 480, or the 360 of the band
};
struct WindowRect {
  int x, y, w, h;
};

WindowView ViewOf(const WindowConfig& config);
// The window's size when it opens: the view times the scale; scale 0 takes
// twice the view when the usable screen area has room for it, else once.
WindowRect OpeningSize(const WindowConfig& config, int usableWidth, int usableHeight);
// The largest rectangle of the view's shape centred in a width x height area.
WindowRect FitView(const WindowView& view, int width, int height);

}  // namespace host
