#include "platform/cpu_features.h"

#include "platform/cpu_choice.h"

#include <cstdlib>
#include <cstring>

#if defined(VYR_X86)
#include <cpuid.h>
#endif

namespace {

#if defined(VYR_X86)
// The ID flag (bit 21) of EFLAGS can be toggled only when CPUID exists.
bool CpuidExists() {
  unsigned long before, after;
  __asm__ volatile(
      "pushf\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor $0x200000, %1\n\t"
      "push %1\n\t"
      "popf\n\t"
      "pushf\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popf\n\t"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return ((before ^ after) & 0x200000) != 0;
}
#endif

CpuFeatures Detect() {
  CpuFeatures f;
  // Every processor of a target with 128-bit vectors has them.
#if defined(VYR_LANES128)
  f.lanes128 = 1;
#endif
#if defined(VYR_X86)
  if (!CpuidExists()) return f;
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & 0x800000)) f.mmx = 1;
  // This may run among the static constructors, before the compiler's own
  // processor detection has.
  __builtin_cpu_init();
  f.lanes256 = __builtin_cpu_supports("avx2") ? 1 : 0;
  f.lanes512 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                       __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
                   ? 1
                   : 0;
  f.bmi2 = __builtin_cpu_supports("bmi2") ? 1 : 0;
#else
  // Every other processor the show is built for (arm64) has wide registers of
  // its own, and the show is one work everywhere: the blends' one rule (which
  // the plain code draws a pixel at a time) and the C library's block moves,
  // as every x86-64 build takes them. The pixel-at-a-time path stays for the
  // tests and benchmarks that clear the flag.
  f.mmx = 1;
#endif
  return f;
}

struct WidthName {
  CpuWidth width;
  const char* name;
  const char* lacking;  // what the processor misses when it lacks the width
};
constexpr WidthName WidthNames[] = {
    {CpuWidth::Plain, "plain", ""},
#if defined(VYR_X86)
    {CpuWidth::Lanes128, "sse2", "SSE2"},
#elif defined(__aarch64__)
    {CpuWidth::Lanes128, "neon", "NEON"},
#else
    {CpuWidth::Lanes128, "simd128", "128-bit vectors"},
#endif
    {CpuWidth::Avx2, "avx2", "AVX2"},
    {CpuWidth::Avx512, "avx512", "AVX-512 (F, BW and VL)"},
};

CpuWidth Chosen = WidestCpuWidth();

// The choices made so far, newest first; constant, so that it is there before
// any file's choices are made, in whatever order the files start.
constinit CpuChoiceBase* Choices = nullptr;

// Nothing until the features are set below: a choice made before then (in a
// file that starts earlier) takes the plain forms and is made again.
CpuFeatures Current;

}  // namespace

const CpuFeatures& Cpu = Current;

CpuChoiceBase::CpuChoiceBase() : next_(Choices) { Choices = this; }

void CpuChoiceBase::ChooseAll(const CpuFeatures& features) {
  for (CpuChoiceBase* c = Choices; c; c = c->next_) c->Choose(features);
}

void SetCpuFeatures(const CpuFeatures& features) {
  Current = features;
  CpuChoiceBase::ChooseAll(features);
}

const CpuFeatures& DetectedCpu() {
  static const CpuFeatures detected = Detect();
  return detected;
}

CpuWidth WidestCpuWidth() {
  const CpuFeatures& f = DetectedCpu();
  return f.lanes512   ? CpuWidth::Avx512
         : f.lanes256 ? CpuWidth::Avx2
         : f.lanes128 ? CpuWidth::Lanes128
                      : CpuWidth::Plain;
}

CpuWidth ChosenCpuWidth() { return Chosen; }

CpuFeatures CpuFeaturesUpTo(CpuWidth width) {
  CpuFeatures f = DetectedCpu();
  if (width < CpuWidth::Lanes128) f.lanes128 = 0;
  if (width < CpuWidth::Avx2) f.lanes256 = f.bmi2 = 0;
  if (width < CpuWidth::Avx512) f.lanes512 = 0;
  return f;
}

const char* CpuWidthName(CpuWidth width) {
  for (const WidthName& w : WidthNames)
    if (w.width == width) return w.name;
  return "?";
}

namespace {
[[maybe_unused]] const bool Started = (SetCpuFeatures(CpuFeaturesUpTo(WidestCpuWidth())), true);
}  // namespace

bool ChooseCpuWidth(const char* name, std::string* error) {
  if (!name || !*name) {
    Chosen = WidestCpuWidth();
    SetCpuFeatures(CpuFeaturesUpTo(Chosen));
    return true;
  }
  for (const WidthName& w : WidthNames) {
    if (std::strcmp(name, w.name) != 0) continue;
    if (w.width > WidestCpuWidth()) {
      if (error)
        *error = std::string("VYR_CPU=") + name + ": this processor has no " + w.lacking +
                 " (widest: " + CpuWidthName(WidestCpuWidth()) + ")";
      return false;
    }
    Chosen = w.width;
    SetCpuFeatures(CpuFeaturesUpTo(Chosen));
    return true;
  }
  if (error)
    *error = std::string("VYR_CPU=") + name + ": not a width (plain, " + CpuWidthName(CpuWidth::Lanes128) +
             ", avx2 or avx512)";
  return false;
}

bool ChooseCpuWidthFromEnvironment(std::string* error) { return ChooseCpuWidth(std::getenv("VYR_CPU"), error); }
