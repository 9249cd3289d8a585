/*
 * Applies volume and mute to a sample buffer in place, leaving it untouched at full level.
 */
#include "host/listening_volume.h"

#include <algorithm>

namespace host {

void ScaleForListener(std::int16_t* samples, std::size_t count, int percent, bool muted) {
  const int level = muted ? 0 : std::clamp(percent, 0, FullVolume);
  if (level == FullVolume) return;
  // At 50 percent, -5 becomes -250 / 100 = -2.
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(samples[i] * level / FullVolume);
}

}  // namespace host
