// Port 60h and IRQ 1: each byte the keyboard sends is latched and the handler
// on interrupt 9 runs, in interrupt context (here: the host's window thread).
#include "host/keyboard_controller.h"

#include <atomic>
#include <mutex>

#include "host/host.h"
#include "host/machine.h"

namespace host {

namespace {

std::atomic<std::uint8_t> Latch{0};
std::mutex Irq;  // one interrupt at a time, as the controller does

// The BIOS's own handlers: the keystroke goes to the BIOS buffer, which
// nothing in the show reads.
void BiosKeyboardInterrupt() {
  (void)InPort(PortKeyboardData);
  OutPort(PortInterruptController, EndOfInterrupt);
}
void BiosKeyboardService() {}

}  // namespace

std::uint8_t KeyboardDataLatch() { return Latch.load(); }

void ResetKeyboardVectors() {
  SetInterruptVector(0x09, BiosKeyboardInterrupt);
  SetInterruptVector(0x16, BiosKeyboardService);
}

}  // namespace host

void KeyboardControllerReceive(std::uint8_t scanCode) {
  std::lock_guard<std::mutex> irq(host::Irq);
  host::Latch.store(scanCode);
  if (InterruptHandler handler = GetInterruptVector(0x09)) handler();
}
