// Colour ramps (gradient maps): a scalar from 0 to 1 mapped through hand-set
// colour stops, so any noise field becomes a coloured picture.
#pragma once
#include <initializer_list>
#include <vector>

#include "art/canvas.h"

namespace art {

struct RampStop {
  float at;  // 0 to 1, stops in rising order
  Rgb colour;
};

class ColourRamp {
 public:
  ColourRamp(std::initializer_list<RampStop> stops);
  // Smooth (smoothstep-eased) between neighbouring stops; clamped at the ends.
  Rgb operator()(float t) const;

 private:
  std::vector<RampStop> stops_;
};

// The field's values through the ramp.
Canvas MapField(const Field& field, const ColourRamp& ramp);

}  // namespace art
