// The processor's features, found once, and the widths the wide paths may take.
//
// Every choice between a kernel's plain form and a wide one is made from Cpu
// (platform/cpu_choice.h), once when the program starts and again whenever
// SetCpuFeatures changes it. Cpu starts as the processor's own features and is
// narrowed by VYR_CPU (plain, sse2 or neon, avx2, avx512), which vyr, vyrtool
// and the tests read at start-up, so a broken wide path can be switched off
// without editing code. Each width draws exactly the same frames.
#pragma once
#include <cstdint>
#include <string>

// The one test for "this is an x86 processor" (SSE2 included).
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define VYR_X86 1
#endif
// Targets whose every processor has 128-bit vector registers, which the
// compiler's generic vectors of 16 bytes compile to: x86 (SSE2), arm64 (NEON)
// and the browser (WebAssembly's SIMD128, built with -msimd128). x86 alone has
// the 256-bit ones too, compiled in a file of their own.
#if defined(VYR_X86) || defined(__aarch64__) || defined(__wasm_simd128__)
#define VYR_LANES128 1
#endif
#if defined(VYR_X86)
#define VYR_LANES256 1
#endif

struct CpuFeatures {
  // The wide (MMX-class) registers the show's blends were written for: with
  // them a blend runs in the widest lanes below, without them a pixel at a
  // time, by the one rule either way.
  std::uint8_t mmx = 0;
  // 128-bit lanes: SSE2, NEON or WebAssembly's SIMD128, through the compiler's
  // generic vectors.
  std::uint8_t lanes128 = 0;
  // 256-bit integer lanes (AVX2).
  std::uint8_t lanes256 = 0;
  // 512-bit registers with 16-bit lane operations and masks for the narrower
  // widths (AVX-512 F, BW and VL).
  std::uint8_t lanes512 = 0;
  // BMI2's shifts and masks (the Deflate decoder's inner loop).
  std::uint8_t bmi2 = 0;
};

// The widths VYR_CPU names, narrowest first: plain, then 128-bit lanes alone
// (named sse2 on x86, neon on arm64, simd128 in the browser: the widest an
// arm64 processor has), avx2, avx512.
enum class CpuWidth : std::uint8_t { Plain, Lanes128, Avx2, Avx512 };

// What the paths take now; changed only through SetCpuFeatures.
extern const CpuFeatures& Cpu;

// Sets what the paths take, and makes every kernel's choice again from it.
void SetCpuFeatures(const CpuFeatures& features);

// What the processor has, found on first use.
const CpuFeatures& DetectedCpu();
// The widest width the processor has.
CpuWidth WidestCpuWidth();
// The width chosen at start-up (the widest by default).
CpuWidth ChosenCpuWidth();
// The processor's features up to a width: plain takes no lanes, and no width
// below avx2 takes BMI2.
CpuFeatures CpuFeaturesUpTo(CpuWidth width);
const char* CpuWidthName(CpuWidth width);

// Chooses a width by its name (plain, sse2 or neon, avx2, avx512; null or
// empty: the widest)
// and sets Cpu to it. A name the processor lacks, or an unknown one, is refused
// with one line in *error (when error is not null) and Cpu left as it was.
bool ChooseCpuWidth(const char* name, std::string* error);
// ChooseCpuWidth with the environment's VYR_CPU.
bool ChooseCpuWidthFromEnvironment(std::string* error);

// Keeps Cpu as it was on entry and puts it back on every way out of a scope,
// so a test that narrows or widens the paths cannot leave them changed.
class CpuFeaturesGuard {
 public:
  CpuFeaturesGuard() = default;
  explicit CpuFeaturesGuard(CpuWidth width) { SetCpuFeatures(CpuFeaturesUpTo(width)); }
  ~CpuFeaturesGuard() { SetCpuFeatures(saved_); }
  CpuFeaturesGuard(const CpuFeaturesGuard&) = delete;
  CpuFeaturesGuard& operator=(const CpuFeaturesGuard&) = delete;

 private:
  const CpuFeatures saved_ = Cpu;
};
