// The PC the show was written for, as the host provides it: the video BIOS
// (INT 10h), I/O ports, real-mode memory, the DPMI services the show uses and
// the protected-mode interrupt vectors. Everything outside src/host talks to
// the machine only through this header.
#pragma once
#include <cstdint>

struct Registers {
  std::uint16_t ax, bx, cx, dx, si, di, es;
};

// Register halves, as the BIOS documents its functions.
inline std::uint8_t Low(std::uint16_t r) { return static_cast<std::uint8_t>(r); }
inline std::uint8_t High(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }

void Int10(Registers& r);  // video BIOS and the VESA BIOS Extensions

std::uint8_t InPort(std::uint16_t port);
void OutPort(std::uint16_t port, std::uint8_t value);

// Real-mode address segment:offset as a pointer the program can use. The
// segment A000h is the 64 KB video window at its current bank.
std::uint8_t* RealModeAddress(std::uint16_t segment, std::uint16_t offset);

// DPMI 0100h/0101h: conventional memory for BIOS calls. Returns false when
// none is left; the block is zero-filled.
bool DosAllocate(std::uint16_t paragraphs, std::uint16_t* segment);
void DosFree(std::uint16_t segment);

// DPMI 0800h with a selector over the range: the physical address range as one
// block, or null when nothing is there.
std::uint8_t* MapPhysicalRange(std::uint32_t physicalBase, std::uint32_t size);

// DPMI 0204h/0205h: protected-mode interrupt vectors.
using InterruptHandler = void (*)();
InterruptHandler GetInterruptVector(std::uint8_t number);
void SetInterruptVector(std::uint8_t number, InterruptHandler handler);

// DOS function 4Ch (INT 21h): ends the program with the return code. Every
// device of the machine stops first (the timer, the sound card's mixing and
// the monitor's refresh), then the program's exit actions run.
[[noreturn]] void DosTerminate(int code);

// The seed the program's random source takes at its start: the clock's in a
// window, a fixed one offline; *start counts the host's starts (0: none yet),
// each of which gives a new seed.
std::uint32_t StartSeed(std::uint32_t* start);

constexpr std::uint16_t PortKeyboardData = 0x60;
constexpr std::uint16_t PortInterruptController = 0x20;
constexpr std::uint16_t PortInputStatus = 0x3DA;
constexpr std::uint8_t EndOfInterrupt = 0x20;
