/*
 * Works out which picture lines are shown, the window's opening size and the centred rectangle the
 * picture fills.
 */
#include "host/window_view.h"

#include <algorithm>

#include "host/video_card.h"

namespace host {

namespace {
// The letterbox band: 360 lines from line 60, 16:9.
constexpr int BandTop = 60;
constexpr int BandLines = 360;
}  // namespace

WindowView ViewOf(const WindowConfig& config) {
  return config.band ? WindowView{BandTop, BandLines} : WindowView{0, PictureHeight};
}

WindowRect OpeningSize(const WindowConfig& config, int usableWidth, int usableHeight) {
  const WindowView view = ViewOf(config);
  int scale = config.scale;
  if (scale <= 0) scale = (usableWidth >= 2 * PictureWidth && usableHeight >= 2 * view.lines) ? 2 : 1;
  return WindowRect{0, 0, PictureWidth * scale, view.lines * scale};
}

WindowRect FitView(const WindowView& view, int width, int height) {
  // The tighter side decides: 480 lines in 1920 x 1080 give w = min(1920, 1440) = 1440, then h =
  // 1080 and x = 240.
  int w = std::min(width, height * PictureWidth / view.lines);
  int h = std::min(height, w * view.lines / PictureWidth);
  return WindowRect{(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace host
