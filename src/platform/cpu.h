// Processor features and the block moves that carry whole frames.
#pragma once
#include <cstdint>

// 1 when the processor has the wide (MMX-class) registers; set once by DetectMmx
// (on x86 as the processor reports itself, on every other processor always).
extern std::uint8_t MmxPresent;

// The linear video memory, as the display mapped it; CopyToScreen's target.
extern std::uint8_t* ScreenMemory;

void DetectMmx();
void EndMmx();

// Forward copies; the regions never overlap in this system.
void FastCopy(const void* source, void* destination, std::uint32_t count);
void FastZero(void* buffer, std::uint32_t count);
// destination is a byte offset into the linear video memory the display mapped.
void CopyToScreen(const void* source, std::uint32_t destinationOffset, std::uint32_t count);

// The plain (four-byte) and wide (eight-byte) paths, callable directly so that
// tests and benchmarks can hold one against the other; the bulk path (the C
// library's block moves) is what runs when MmxPresent is set, held against the
// wide one.
void FastCopyPlain(const void* source, void* destination, std::uint32_t count);
void FastCopyWide(const void* source, void* destination, std::uint32_t count);
void FastCopyBulk(const void* source, void* destination, std::uint32_t count);
void FastZeroPlain(void* buffer, std::uint32_t count);
void FastZeroWide(void* buffer, std::uint32_t count);
void FastZeroBulk(void* buffer, std::uint32_t count);
