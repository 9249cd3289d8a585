// Port 60h and IRQ 1: each byte the keyboard sends is latched and the handler
// on interrupt 9 runs, in interrupt context (here: the host's window thread).
#include "host/keyboard_controller.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "host/host.h"
#include "host/machine.h"

namespace host {

namespace {

std::atomic<std::uint8_t> Latch{0};
std::mutex Irq;  // one interrupt at a time, as the controller does
// Whether the show's handler has come, and the bytes that came before it,
// under Irq. A few keys' worth:
// more than a person types while a window opens.
constexpr std::size_t KeptBytes = 32;
bool Taken = false;
std::vector<std::uint8_t> Kept;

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
  {
    std::lock_guard<std::mutex> irq(Irq);
    Taken = false;
    Kept.clear();
  }
  SetInterruptVector(0x09, BiosKeyboardInterrupt);
  SetInterruptVector(0x16, BiosKeyboardService);
}

void KeyboardVectorSet(InterruptHandler handler) {
  if (handler == BiosKeyboardInterrupt || handler == nullptr) return;
  std::lock_guard<std::mutex> irq(Irq);
  if (Taken) return;
  Taken = true;
  for (std::uint8_t byte : Kept) {
    Latch.store(byte);
    handler();
  }
  Kept.clear();
}

}  // namespace host

void KeyboardControllerReceive(std::uint8_t scanCode) {
  std::lock_guard<std::mutex> irq(host::Irq);
  if (!host::Taken && GetInterruptVector(0x09) == host::BiosKeyboardInterrupt) {
    if (host::Kept.size() < host::KeptBytes) host::Kept.push_back(scanCode);
    return;
  }
  host::Latch.store(scanCode);
  if (InterruptHandler handler = GetInterruptVector(0x09)) handler();
}
