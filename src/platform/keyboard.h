// The keyboard, read straight from the controller by our own interrupt handler.
#pragma once
#include <atomic>
#include <cstdint>

// One entry per set-1 scan code (top bit removed): 1 while the key is held.
// Written only by KeyboardInterrupt, read by the main program.
extern std::atomic<std::uint8_t> KeyState[128];

constexpr int ScanEscape = 1;

void InstallKeyboard();
void RemoveKeyboard();
void KeyboardInterrupt();
