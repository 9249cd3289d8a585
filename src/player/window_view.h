// Inside the player: how vyr's window shows the picture, which lines of the
// card's picture it shows, how large it opens and where the picture sits in it.
#pragma once

// How vyr's window shows the picture; the defaults are the show's own window.
struct WindowConfig {
  bool fullscreen = false;  // open fullscreen (Alt+Enter still toggles)
  int scale = 0;            // the window's size in picture pixels per pixel; 0: 2 where the screen has room, else 1
  bool nearest = false;     // enlarge by repeating pixels rather than smoothing
  bool band = false;        // the letterbox band alone, 640 x 360 (16:9), without the black bars
  bool integer = false;     // whole-number scaling only, the rest black
  int display = 0;          // the screen the window opens on
  bool pauseOnFocusLoss = false;  // the show pauses while the window has not the focus
  bool scanlines = false;         // every other line darker at whole-number scales (S toggles)
};

// The window's configuration, set by vyr's main() before the window starts.
void ConfigureWindow(const WindowConfig& config);
const WindowConfig& WindowSettings();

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
