/*
 * Holds the single window configuration and derives geometry from it: the view fixes the height
 * that the opening scale, the opening size and the later fit into a resized window all divide by.
 */
#include "player/window_view.h"

#include <algorithm>

#include "host/video_card.h"

namespace {
WindowConfig Window;
}  // namespace

void ConfigureWindow(const WindowConfig& config) { Window = config; }
const WindowConfig& WindowSettings() { return Window; }

namespace player {

using host::PictureHeight;
using host::PictureWidth;

namespace {
// The letterbox band: 360 lines from line 60, 16:9.
constexpr int BandTop = 60;
constexpr int BandLines = 360;
}  // namespace

WindowView ViewOf(const WindowConfig& config) {
  return config.band ? WindowView{BandTop, BandLines} : WindowView{0, PictureHeight};
}

int OpeningScale(const WindowConfig& config, int usableWidth, int usableHeight) {
  const WindowView view = ViewOf(config);
  int scale = config.scale > 0 ? config.scale : 2;
  // An unknown area (0) leaves the scale uncapped; 1366 x 768 with all 480 lines gives min(2, 1) =
  // 1.
  if (usableWidth > 0 && usableHeight > 0)
    scale = std::min(scale, std::min(usableWidth / PictureWidth, usableHeight / view.lines));
  // An area smaller than the view divides to 0, which would make an empty window.
  return std::max(scale, 1);
}

WindowRect OpeningSize(const WindowConfig& config, int usableWidth, int usableHeight) {
  const WindowView view = ViewOf(config);
  const int scale = OpeningScale(config, usableWidth, usableHeight);
  return WindowRect{0, 0, PictureWidth * scale, view.lines * scale};
}

WindowRect FitView(const WindowView& view, int width, int height, bool integer) {
  const int multiple = std::min(width / PictureWidth, height / view.lines);
  // With multiple 0 the rectangle would be empty, so control falls through to the shrinking fit.
  if (integer && multiple >= 1) {
    const int w = PictureWidth * multiple, h = view.lines * multiple;
    return WindowRect{(width - w) / 2, (height - h) / 2, w, h};
  }
  // Width is limited first, then height follows from it: 1920 x 1080 with 480 lines gives 1440 x
  // 1080 at x 240.
  int w = std::min(width, height * PictureWidth / view.lines);
  int h = std::min(height, w * view.lines / PictureWidth);
  return WindowRect{(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace player
