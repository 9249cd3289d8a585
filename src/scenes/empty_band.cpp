/*
 * Presents a frame zeroed at two bytes a pixel, with nothing drawn.
 */
#include "scenes/empty_band.h"

#include "display/display.h"
#include "platform/cpu.h"

void PresentEmptyBand() {
  if (MmxPresent) EndMmx();
  EnterLetterbox();
  FastZero(FramePtr, static_cast<std::uint32_t>(ScreenWidth * ScreenHeight * 2));
  PresentFrame();
}
