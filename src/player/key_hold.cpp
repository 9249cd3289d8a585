/*
 * Stamps each key's press with the pass count and lets a release through once the count has moved
 * on by two; an earlier release waits in a list that Due empties.
 */
#include "player/key_hold.h"

#include <algorithm>

namespace player {

namespace {
constexpr std::uint32_t PassesToBeSeen = 2;

bool Known(int scancode) { return scancode >= 0 && scancode < KeyHold::Keys; }
}  // namespace

void KeyHold::Press(int scancode, std::uint32_t passes) {
  if (Known(scancode)) presses_[std::size_t(scancode)] = PressSeen{passes};
}

bool KeyHold::Seen(int scancode, std::uint32_t passes) const {
  const PressSeen& p = presses_[std::size_t(scancode)];
  // Unsigned subtraction survives the counter's wrap: pressed at 4294967295 and asked at 1 gives
  // 2.
  return passes - p.passes >= PassesToBeSeen;
}

bool KeyHold::Release(int scancode, std::uint32_t passes) {
  // The range check comes first because Seen indexes the array unchecked.
  if (!Known(scancode) || Seen(scancode, passes)) return true;
  kept_.push_back(scancode);
  return false;
}

std::vector<int> KeyHold::Due(std::uint32_t passes) {
  std::vector<int> due;
  auto ready = [&](int scancode) { return Seen(scancode, passes); };
  std::copy_if(kept_.begin(), kept_.end(), std::back_inserter(due), ready);
  std::erase_if(kept_, ready);
  return due;
}

}  // namespace player
