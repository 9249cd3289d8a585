// Pi for the whole generator, once, in the two precisions it draws with: a
// drawing made in float stays in float, so its bytes stay the same.
#pragma once
#include <numbers>

inline constexpr double Pi = std::numbers::pi;
inline constexpr float PiF = std::numbers::pi_v<float>;
