// Inside the player: which lines of the card's picture the window shows, how
// large it opens and where the picture sits in it.
#pragma once
#include "host/host.h"

namespace player {

struct WindowView {
  int top;    // the first picture line shown
  int lines;  // how many: all 480, or the 360 of the band
};
struct WindowRect {
  int x, y, w, h;
};

WindowView ViewOf(const WindowConfig& config);
// The scale the window opens at: the one asked for, or for 0 two where the
// usable screen area has room, else one; never more than fits the usable area
// (when it is known, that is not 0), and at least one.
int OpeningScale(const WindowConfig& config, int usableWidth, int usableHeight);
// The window's size when it opens: the view times the opening scale.
WindowRect OpeningSize(const WindowConfig& config, int usableWidth, int usableHeight);
// The largest rectangle of the view's shape centred in a width x height area;
// with integer, the largest whole multiple of the view that fits (the view
// shrunk to fit where not even one does).
WindowRect FitView(const WindowView& view, int width, int height, bool integer = false);

}  // namespace player
