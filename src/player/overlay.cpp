#include "player/overlay.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "player/overlay_font.h"

namespace player {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> Shown{false};
// Never destroyed: exit() may run while the window thread still draws.
std::mutex& TextLock = *new std::mutex;
std::string& DriverText = *new std::string;
std::deque<Clock::time_point>& Pictures = *new std::deque<Clock::time_point>;  // window thread only

constexpr int Margin = 4;  // pixels of box around the text
constexpr int Corner = 8;  // the box's distance from the picture's corner
constexpr std::uint16_t White = 0xFFFF;

void DropPicturesBefore(Clock::time_point oldest) {
  while (!Pictures.empty() && Pictures.front() < oldest) Pictures.pop_front();
}

}  // namespace

bool OverlayShown() { return Shown.load(); }

void ToggleOverlay() { Shown.store(!Shown.load()); }

void SetOverlayText(const std::string& lines) {
  std::lock_guard<std::mutex> g(TextLock);
  DriverText = lines;
}

void NotePictureShown(Clock::time_point when) {
  Pictures.push_back(when);
  DropPicturesBefore(when - std::chrono::seconds(1));
}

std::string OverlayTextNow(Clock::time_point now) {
  if (!OverlayShown()) return {};
  // Pictures shown in the last second, counted as the window showed them.
  DropPicturesBefore(now - std::chrono::seconds(1));
  char rate[32];
  std::snprintf(rate, sizeof rate, "SHOWN %zu FPS", Pictures.size());
  std::lock_guard<std::mutex> g(TextLock);
  return DriverText.empty() ? rate : DriverText + "\n" + rate;
}

void DrawOverlay(std::uint16_t* picture, int pitch, int top, const std::string& text) {
  int lines = 0, longest = 0;
  for (std::size_t begin = 0; begin <= text.size();) {
    std::size_t end = std::min(text.find('\n', begin), text.size());
    longest = std::max(longest, int(end - begin));
    ++lines;
    begin = end + 1;
  }
  const int x0 = Corner, y0 = top + Corner;
  const int w = longest * CellWidth + 2 * Margin, h = lines * CellHeight + 2 * Margin - 2;
  // Half the brightness of every channel, so the text reads on any frame.
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w && x < pitch; ++x) {
      std::uint16_t& p = picture[y * pitch + x];
      p = static_cast<std::uint16_t>((p >> 1) & 0x7BEF);
    }
  int y = y0 + Margin;
  for (std::size_t begin = 0; begin <= text.size(); y += CellHeight) {
    std::size_t end = std::min(text.find('\n', begin), text.size());
    DrawText(picture, pitch, x0 + Margin, y, std::string_view(text).substr(begin, end - begin), White);
    begin = end + 1;
  }
}

}  // namespace player
