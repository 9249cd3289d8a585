// The masks' kernels for 512-bit registers (mask_x86.cpp), taken where
// Cpu.lanes512 is set.
#pragma once
#include <cstdint>

#include "platform/cpu_features.h"

#if defined(VYR_X86)
// RampBoxFilter's rule sixteen pixels a step, for windows of 1 to 16 bytes;
// returns how many pixels it handled.
std::uint32_t RampBoxFilter512(std::uint16_t* dst, const std::uint8_t* src, std::uint32_t window, std::uint32_t pixels);
#endif
