#include "platform/cpu.h"

#include <cstring>

#include "platform/cpu_choice.h"
#include "platform/exit_actions.h"

#if defined(VYR_X86)
#include <emmintrin.h>
#include <mmintrin.h>
#endif

std::uint8_t* ScreenMemory = nullptr;

void StartMmx() {
  if (Cpu.mmx) AddExitAction(EndMmx);
}

// Leaves the MMX state for the floating-point unit's; nothing to leave elsewhere.
void EndMmx() {
#if defined(VYR_X86)
  _mm_empty();
#endif
}

// Eight-byte moves through a vector register, then the tail one byte at a time.
void FastCopyWide(const void* source, void* destination, std::uint32_t count) {
  auto* s = static_cast<const std::uint8_t*>(source);
  auto* d = static_cast<std::uint8_t*>(destination);
  std::uint32_t blocks = count / 8;
#if defined(VYR_X86)
  for (std::uint32_t i = 0; i < blocks; ++i, s += 8, d += 8)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
#else
  for (std::uint32_t i = 0; i < blocks; ++i, s += 8, d += 8) std::memcpy(d, s, 8);
#endif
  for (std::uint32_t i = 0; i < count % 8; ++i) *d++ = *s++;
}

void FastCopyPlain(const void* source, void* destination, std::uint32_t count) {
  auto* s = static_cast<const std::uint8_t*>(source);
  auto* d = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t i = 0; i < count / 4; ++i, s += 4, d += 4) {
    std::uint32_t v;
    std::memcpy(&v, s, 4);
    std::memcpy(d, &v, 4);
  }
  for (std::uint32_t i = 0; i < count % 4; ++i) *d++ = *s++;
}

void FastZeroWide(void* buffer, std::uint32_t count) {
  auto* d = static_cast<std::uint8_t*>(buffer);
  std::uint32_t blocks = count / 8;
#if defined(VYR_X86)
  const __m128i zero = _mm_setzero_si128();
  for (std::uint32_t i = 0; i < blocks; ++i, d += 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(d), zero);
#else
  for (std::uint32_t i = 0; i < blocks; ++i, d += 8) std::memset(d, 0, 8);
#endif
  for (std::uint32_t i = 0; i < count % 8; ++i) *d++ = 0;
}

void FastZeroPlain(void* buffer, std::uint32_t count) {
  auto* d = static_cast<std::uint8_t*>(buffer);
  const std::uint32_t zero = 0;
  for (std::uint32_t i = 0; i < count / 4; ++i, d += 4) std::memcpy(d, &zero, 4);
  for (std::uint32_t i = 0; i < count % 4; ++i) *d++ = 0;
}

// The C library's own block moves pick the widest registers the processor has
// when the program loads; they give the same bytes as the eight-byte moves at
// two to four times their speed.
void FastCopyBulk(const void* source, void* destination, std::uint32_t count) {
  if (count) std::memcpy(destination, source, count);
}

void FastZeroBulk(void* buffer, std::uint32_t count) {
  if (count) std::memset(buffer, 0, count);
}

namespace {

CpuChoice<void(const void*, void*, std::uint32_t)> CopyChoice([](const CpuFeatures& f) {
  return f.mmx ? FastCopyBulk : FastCopyPlain;
});
CpuChoice<void(void*, std::uint32_t)> ZeroChoice([](const CpuFeatures& f) {
  return f.mmx ? FastZeroBulk : FastZeroPlain;
});

}  // namespace

void FastCopy(const void* source, void* destination, std::uint32_t count) { CopyChoice(source, destination, count); }

void FastZero(void* buffer, std::uint32_t count) { ZeroChoice(buffer, count); }

void CopyToScreen(const void* source, std::uint32_t destinationOffset, std::uint32_t count) {
  FastCopy(source, ScreenMemory + destinationOffset, count);
}
