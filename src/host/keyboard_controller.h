// Inside the host: the keyboard controller and the BIOS keyboard handlers.
#pragma once
#include <cstdint>

namespace host {

std::uint8_t KeyboardDataLatch();
// Puts the BIOS handlers on interrupts 9 and 16h.
void ResetKeyboardVectors();
// Set-1 bytes (E0h first for extended keys) for an SDL scancode; returns the
// count written (0 for keys it does not know).
int ScanCodeBytes(int sdlScancode, bool pressed, std::uint8_t out[2]);

}  // namespace host
