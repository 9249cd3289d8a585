// Inside the player: a key tapped faster than the show looks at its keys.
// The show reads whether a key is down when it gets to it, once a frame; a
// press and release that both arrive between two looks (a 10 ms tap, as key
// macros, remote desktops and xdotool send) would never be seen. So a release
// that follows its press too soon is held back until the main loop has begun
// two passes since the press (one whole pass saw the key down; the passes are
// counted where it takes the player's keys, player_keys.h), however long
// they take: a clock would let a tap go while one pass is slow (a seek's
// first look at the song, a reload).
// The passes are counted from the main loop's first, after the show has
// taken the keyboard, so a tap while it still starts (the window opens a
// moment before) waits for those first passes too.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace player {

class KeyHold {
 public:
  static constexpr int Keys = 512;  // SDL scancodes

  void Press(int scancode, std::uint32_t passes);
  // True when the release may go to the keyboard now; otherwise it is kept for Due.
  bool Release(int scancode, std::uint32_t passes);
  // The kept releases that may go now, in the order they came.
  std::vector<int> Due(std::uint32_t passes);

 private:
  struct PressSeen {
    std::uint32_t passes = 0;
  };
  bool Seen(int scancode, std::uint32_t passes) const;

  std::array<PressSeen, Keys> presses_{};
  std::vector<int> kept_;
};

}  // namespace player
