/*
 * Builds the closing text block, whose one computed figure is the frame rate that AverageFrameRate
 * formats from the two running counters.
 */
#include "driver/exit_report.h"

#include <cstdio>

#include "assets/frame_clock.h"
#include "display/display.h"
#include "driver/console_out.h"

std::string AverageFrameRate(std::int32_t frames, std::int32_t ticks) {
  // The product is taken in 32 bits, as the counters are.
  std::int32_t scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(frames) * 60u);
  // Dividing as double keeps the fraction, and the test keeps a zero tick count from being a
  // divisor: 1000 frames in 1750 ticks give 60000 / 1750, printed as 34.29.
  double fps = ticks != 0 ? static_cast<double>(scaled) / ticks : 0.0;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", fps);
  return text;
}

void WriteExitReport() {
  WriteLine("");
  WriteLine(" vyr - tamsel final release");
  WriteLine("");
  WriteLine(" credits:");
  WriteLine("");
  WriteLine(" code/3d/2d dravik");
  WriteLine(" logos      pelmar");
  WriteLine(" xm         sarvon");
  WriteLine("");
  std::fprintf(ConsoleOut, " average:%s fps\n", AverageFrameRate(FramesPresented, TotalTicks.load()).c_str());
  WriteLine("");
}
