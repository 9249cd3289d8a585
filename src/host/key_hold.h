// Inside the host: a key tapped faster than the show looks at its keys.
// The show reads whether a key is down when it gets to it, once a frame; a
// press and release that both arrive between two looks (a 10 ms tap, as key
// macros, remote desktops and xdotool send) would never be seen. So a release
// that follows its press too soon is held back until the program has flipped
// its page twice since the press (one whole pass of its main loop saw the key
// down), or, on a path that does not flip, until a quarter of a second passed.
// Before the show takes keys at all (its handler not installed yet: the window
// opens a moment before) nothing it could see has happened: every release is
// kept, and the presses count from the moment it does.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace host {

class KeyHold {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int Keys = 512;  // SDL scancodes

  void Press(int scancode, std::uint32_t flips, Clock::time_point at);
  // True when the release may go to the keyboard now; otherwise it is kept for Due.
  bool Release(int scancode, std::uint32_t flips, Clock::time_point at);
  // The kept releases that may go now, in the order they came.
  std::vector<int> Due(std::uint32_t flips, Clock::time_point at);
  // Whether the show takes keys now (it does unless told otherwise).
  void ShowLooks(bool looks, std::uint32_t flips, Clock::time_point at);

 private:
  struct PressSeen {
    std::uint32_t flips = 0;
    Clock::time_point at{};
  };
  bool Seen(int scancode, std::uint32_t flips, Clock::time_point at) const;

  std::array<PressSeen, Keys> presses_{};
  std::vector<int> kept_;
  bool looks_ = true;
};

}  // namespace host
