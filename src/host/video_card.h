// Inside the host: what the video card shares with the window that shows it.
#pragma once
#include <atomic>
#include <cstdint>

namespace host {

constexpr std::uint32_t VramPhysicalBase = 0xE0000000u;

std::uint8_t* Vram();
std::uint32_t VramSize();
// The line the CRT starts scanning the picture at; the window shows 480 lines from it.
extern std::atomic<std::uint16_t> DisplayStart;
// Set while the (virtual) beam is in vertical retrace.
extern std::atomic<bool> InRetrace;

// Window host hooks, called from the video BIOS.
bool WindowHostAvailable();   // a display exists (starts the window thread)
void WindowHostModeSet(bool graphics);
void StopWindowHost();

void ResetVideoCard();
std::uint8_t* VgaWindow(std::uint16_t offset);  // A000h:offset at the current bank
bool AnswerStatusPort();                         // bit 3 of port 3DAh

}  // namespace host
