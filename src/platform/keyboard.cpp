/*
 * Takes over interrupts 0x09 and 0x16: the handler turns bytes from the controller into KeyState
 * entries for other code to poll, and RemoveKeyboard puts back the vectors InstallKeyboard saved.
 */
#include "platform/keyboard.h"

#include "host/machine.h"

std::atomic<std::uint8_t> KeyState[128];

namespace {
InterruptHandler SavedKeyboardVector = nullptr;
InterruptHandler SavedServiceVector = nullptr;

// While we own the keyboard the BIOS keyboard service sees nothing.
void IgnoreKeyboardService() {}
}  // namespace

void KeyboardInterrupt() {
  std::uint8_t b = InPort(PortKeyboardData);
  // The top bit marks a release: 0x1E sets entry 0x1E to 1, 0x9E clears it.
  KeyState[b & 0x7F].store(b < 0x80 ? 1 : 0, std::memory_order_relaxed);
  OutPort(PortInterruptController, EndOfInterrupt);
}

void InstallKeyboard() {
  for (int i = 1; i < 128; ++i) KeyState[i].store(0, std::memory_order_relaxed);
  SavedKeyboardVector = GetInterruptVector(0x09);
  SavedServiceVector = GetInterruptVector(0x16);
  SetInterruptVector(0x09, KeyboardInterrupt);
  SetInterruptVector(0x16, IgnoreKeyboardService);
}

void RemoveKeyboard() {
  SetInterruptVector(0x09, SavedKeyboardVector);
  SetInterruptVector(0x16, SavedServiceVector);
}
