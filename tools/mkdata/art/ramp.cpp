/*
 * A number is turned into a colour by finding the first stop at or above it and easing from the
 * stop before; whole fields go through value by value.
 */
#include "art/ramp.h"

namespace art {

ColourRamp::ColourRamp(std::initializer_list<RampStop> stops) : stops_(stops) {}

Rgb ColourRamp::operator()(float t) const {
  if (stops_.empty()) return {};
  if (t <= stops_.front().at) return stops_.front().colour;
  for (std::size_t i = 1; i < stops_.size(); ++i) {
    if (t <= stops_[i].at) {
      const RampStop& a = stops_[i - 1];
      const RampStop& b = stops_[i];
      float span = b.at - a.at;
      // A quarter of the way gives k = 0.25, eased to about 0.16.
      float k = span > 0 ? (t - a.at) / span : 1.0f;
      return Mix(a.colour, b.colour, k * k * (3 - 2 * k));
    }
  }
  return stops_.back().colour;
}

Canvas MapField(const Field& field, const ColourRamp& ramp) {
  Canvas out(field.width, field.height);
  for (std::size_t i = 0; i < field.values.size(); ++i) out.pixels[i] = ramp(field.values[i]);
  return out;
}

}  // namespace art
