// The credits banner with the average frame rate, written at the very end.
#pragma once
#include <cstdint>
#include <string>

// "34.27": frames x 60 over ticks, two decimals; "0.00" when no tick passed.
std::string AverageFrameRate(std::int32_t frames, std::int32_t ticks);
void WriteExitReport();
