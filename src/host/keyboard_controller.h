// Inside the host: the keyboard controller and the BIOS keyboard handlers.
#pragma once
#include <cstdint>

#include "host/machine.h"

namespace host {

std::uint8_t KeyboardDataLatch();
// Puts the BIOS handlers on interrupts 9 and 16h.
void ResetKeyboardVectors();
// Set-1 bytes (E0h first for extended keys) for an SDL scancode; returns the
// count written (0 for keys it does not know).
int ScanCodeBytes(int sdlScancode, bool pressed, std::uint8_t out[2]);
// Interrupt 9 was given this handler. Until the show puts one of its own
// there (after the handlers were reset), the bytes that arrive are kept (a
// key pressed in the window while the show is still starting), and its
// handler gets them as soon as it is installed.
void KeyboardVectorSet(InterruptHandler handler);

}  // namespace host
