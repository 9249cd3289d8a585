/*
 * A release goes through at once or is parked in kept_, depending on the flip count and time that
 * Press stamped for its scancode. Due later drains the parked ones that have ripened, by the same
 * test in Seen.
 */
#include "host/key_hold.h"

#include <algorithm>

namespace host {

namespace {
constexpr std::uint32_t FlipsToBeSeen = 2;
constexpr auto LongestHold = std::chrono::milliseconds(250);

bool Known(int scancode) { return scancode >= 0 && scancode < KeyHold::Keys; }
}  // namespace

void KeyHold::Press(int scancode, std::uint32_t flips, Clock::time_point at) {
  if (Known(scancode)) presses_[std::size_t(scancode)] = PressSeen{flips, at};
}

bool KeyHold::Seen(int scancode, std::uint32_t flips, Clock::time_point at) const {
  if (!looks_) return false;
  const PressSeen& p = presses_[std::size_t(scancode)];
  // The unsigned difference survives a wrap of the flip counter: pressed at FFFFFFFFh and released
  // at 1 gives 2.
  return flips - p.flips >= FlipsToBeSeen || at - p.at >= LongestHold;
}

bool KeyHold::Release(int scancode, std::uint32_t flips, Clock::time_point at) {
  // Known must come first, since Seen indexes presses_ unchecked.
  if (!Known(scancode) || Seen(scancode, flips, at)) return true;
  kept_.push_back(scancode);
  return false;
}

std::vector<int> KeyHold::Due(std::uint32_t flips, Clock::time_point at) {
  std::vector<int> due;
  auto ready = [&](int scancode) { return Seen(scancode, flips, at); };
  std::copy_if(kept_.begin(), kept_.end(), std::back_inserter(due), ready);
  std::erase_if(kept_, ready);
  return due;
}

void KeyHold::ShowLooks(bool looks, std::uint32_t flips, Clock::time_point at) {
  if (looks && !looks_) presses_.fill(PressSeen{flips, at});
  looks_ = looks;
}

}  // namespace host
