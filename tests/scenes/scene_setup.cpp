/*
 * Brings the show up once on the offline host, then lets tests call scene procedures directly, one
 * frame at a time. StartShowOnce has to run before DrawAt, which passes the tick through the
 * global SceneTicks and copies the band out of the frame at FramePtr, so a later frame cannot
 * change a band already returned.
 */
#include "scene_setup.h"

#include <filesystem>

#include "assets/frame_clock.h"
#include "display/display.h"
#include "driver/console_out.h"
#include "driver/demo.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "gfx/blend.h"
#include "host/host.h"

namespace fs = std::filesystem;

void StartShowOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  fs::current_path(VYR_BUILD_DIR);
  StartHost(HostKind::Offline);
  const char* argv[] = {"vyr"};
  SetCommandLine(1, argv);
  ConsoleOut = stderr;
  RunStartupSteps();
  StartShow();
}

std::vector<std::uint16_t> DrawAt(void (*scene)(), std::int32_t tick) {
  SceneTicks.store(tick);
  scene();
  // PresentFrame has put FramePtr back at the top of the 640 x 480 frame.
  const std::uint16_t* band = FramePtr + 60 * 640;
  return std::vector<std::uint16_t>(band, band + 640 * 360);
}

void FillPattern(std::uint16_t* pixels, std::uint32_t count, std::uint32_t seed) {
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    x = x * 1664525u + 1013904223u;
    // 0x0821 sets bits 0, 5 and 11, the lowest of blue, green and red in a 5-6-5 pixel.
    pixels[i] = static_cast<std::uint16_t>((x >> 16) | 0x0821);  // a bit in every channel
  }
}

std::uint16_t WashOfBlack(std::int32_t amount) {
  std::vector<std::uint16_t> black(8, 0), white(8, 0xFFFF);
  BlendFrames(black.data(), black.data(), white.data(), amount, 16);
  return black[0];
}
