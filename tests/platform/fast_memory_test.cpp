// The block moves on every path, the processor's features and widths, and the kernels' choice of form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/cpu_choice.h"

namespace {

// Every path must give the same bytes for every count and alignment, the tail
// included, and touch nothing beyond it.
TEST(FastMemory, AllCopyPathsAgreeForEveryTail) {
  for (std::uint32_t count : {0u, 1u, 3u, 4u, 7u, 8u, 13u, 63u, 65u, 460800u + 5u}) {
    for (std::uint32_t shift : {0u, 1u, 5u}) {
      std::vector<std::uint8_t> src(count + 16), wide(count + 16, 0xAA);
      for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 3);
      FastCopyWide(src.data() + shift, wide.data() + shift, count);
      for (std::uint32_t i = 0; i < count + 16; ++i)
        ASSERT_EQ(wide[i], i >= shift && i < shift + count ? src[i] : 0xAA) << count << " at " << i;
      for (auto copy : {FastCopyPlain, FastCopyBulk}) {
        std::vector<std::uint8_t> other(count + 16, 0xAA);
        copy(src.data() + shift, other.data() + shift, count);
        ASSERT_EQ(other, wide) << count << " shifted " << shift;
      }
    }
  }
}

TEST(FastMemory, ZeroClearsExactlyCountBytesOnEveryPath) {
  for (auto zero : {FastZeroWide, FastZeroPlain, FastZeroBulk}) {
    for (std::uint32_t count : {0u, 13u, 100u}) {
      std::vector<std::uint8_t> buf(128, 0x55);
      zero(buf.data() + 1, count);
      for (std::uint32_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], i >= 1 && i <= count ? 0 : 0x55) << i;
    }
  }
}

}  // namespace

namespace {

// Every x86-64 processor has the wide registers and SSE2's lanes, and every
// other build (arm64) takes the same paths: the show is drawn alike everywhere.
TEST(CpuFeatures, FindsTheWideRegistersOnThisProcessor) {
  EXPECT_EQ(DetectedCpu().mmx, 1);
  EXPECT_EQ(DetectedCpu().lanes128, 1);
}

// A narrower width takes the wider lanes away and never the show's own lane
// rule; the widest is the processor's own features.
TEST(CpuFeatures, EachWidthKeepsWhatLiesBelowIt) {
  const CpuFeatures& has = DetectedCpu();
  struct Case {
    CpuWidth width;
    std::uint8_t lanes128, lanes256, lanes512, bmi2;
  };
  const Case cases[] = {
      {CpuWidth::Plain, 0, 0, 0, 0},
      {CpuWidth::Lanes128, has.lanes128, 0, 0, 0},
      {CpuWidth::Avx2, has.lanes128, has.lanes256, 0, has.bmi2},
      {CpuWidth::Avx512, has.lanes128, has.lanes256, has.lanes512, has.bmi2},
  };
  for (const Case& c : cases) {
    const CpuFeatures f = CpuFeaturesUpTo(c.width);
    EXPECT_EQ(f.mmx, has.mmx) << CpuWidthName(c.width);
    EXPECT_EQ(f.lanes128, c.lanes128) << CpuWidthName(c.width);
    EXPECT_EQ(f.lanes256, c.lanes256) << CpuWidthName(c.width);
    EXPECT_EQ(f.lanes512, c.lanes512) << CpuWidthName(c.width);
    EXPECT_EQ(f.bmi2, c.bmi2) << CpuWidthName(c.width);
  }
  EXPECT_EQ(WidestCpuWidth(), has.lanes512   ? CpuWidth::Avx512
                              : has.lanes256 ? CpuWidth::Avx2
                              : has.lanes128 ? CpuWidth::Lanes128
                                             : CpuWidth::Plain);
}

bool SameFeatures(const CpuFeatures& a, const CpuFeatures& b) {
  return a.mmx == b.mmx && a.lanes128 == b.lanes128 && a.lanes256 == b.lanes256 && a.lanes512 == b.lanes512 &&
         a.bmi2 == b.bmi2;
}

// VYR_CPU's words: a width the processor has is taken, one it lacks and an
// unknown word are refused with one line, leaving the paths as they were.
TEST(CpuFeatures, ChoosingAWidthTakesItOrRefusesItInOneLine) {
  CpuFeaturesGuard paths;
  const CpuWidth chosen = ChosenCpuWidth();
  const bool has512 = WidestCpuWidth() == CpuWidth::Avx512, has256 = WidestCpuWidth() >= CpuWidth::Avx2;
  const bool has128 = WidestCpuWidth() >= CpuWidth::Lanes128;
  struct Case {
    const char* name;
    bool taken;
    CpuWidth width;  // when taken
  };
  const Case cases[] = {
      {"plain", true, CpuWidth::Plain}, {CpuWidthName(CpuWidth::Lanes128), has128, CpuWidth::Lanes128},
      {"avx2", has256, CpuWidth::Avx2}, {"avx512", has512, CpuWidth::Avx512},
      {"", true, WidestCpuWidth()},     {nullptr, true, WidestCpuWidth()},
      {"AVX2", false, CpuWidth::Plain}, {"lanes128", false, CpuWidth::Plain},
      {"avx", false, CpuWidth::Plain},
  };
  for (const Case& c : cases) {
    const char* shown = c.name ? c.name : "(unset)";
    ASSERT_TRUE(ChooseCpuWidth("plain", nullptr)) << shown;
    std::string error;
    EXPECT_EQ(ChooseCpuWidth(c.name, &error), c.taken) << shown;
    if (c.taken) {
      EXPECT_EQ(error, "") << shown;
      EXPECT_EQ(ChosenCpuWidth(), c.width) << shown;
      EXPECT_TRUE(SameFeatures(Cpu, CpuFeaturesUpTo(c.width))) << shown;
    } else {
      EXPECT_EQ(error.find('\n'), std::string::npos) << shown;
      EXPECT_NE(error.find(std::string("VYR_CPU=") + c.name), std::string::npos) << error;
      EXPECT_EQ(ChosenCpuWidth(), CpuWidth::Plain) << shown;
      EXPECT_TRUE(SameFeatures(Cpu, CpuFeaturesUpTo(CpuWidth::Plain))) << shown;
    }
  }
  ASSERT_TRUE(ChooseCpuWidth(CpuWidthName(chosen), nullptr));
}

// A choice made at start-up follows every change of the features, the
// guard's putting them back included, and is not made at each call.
int NarrowForm() { return 1; }
int WideForm() { return 2; }
int ChoicesMade = 0;
CpuChoice<int()> TestChoice([](const CpuFeatures& f) {
  ++ChoicesMade;
  return f.lanes128 ? WideForm : NarrowForm;
});

TEST(CpuChoice, FollowsEveryChangeOfTheFeatures) {
  const int atStart = TestChoice();
  EXPECT_EQ(atStart, Cpu.lanes128 ? 2 : 1);
  const int made = ChoicesMade;
  for (int call = 0; call < 3; ++call) EXPECT_EQ(TestChoice(), atStart);
  EXPECT_EQ(ChoicesMade, made);
  {
    CpuFeaturesGuard paths(CpuWidth::Plain);
    EXPECT_EQ(TestChoice(), 1);
    CpuFeatures wide = Cpu;
    wide.lanes128 = 1;
    SetCpuFeatures(wide);
    EXPECT_EQ(TestChoice(), 2);
    EXPECT_EQ(TestChoice.Chosen(), &WideForm);
  }
  EXPECT_EQ(TestChoice(), atStart);
  EXPECT_EQ(ChoicesMade, made + 3);
}

// The guard puts every flag back however its scope is left: at its end, by a
// return from the middle, by an exception.
TEST(CpuFeatures, GuardRestoresTheFlagsOnEveryWayOut) {
  const CpuFeatures before = Cpu;
  auto scrambled = [] {
    CpuFeatures f = Cpu;
    f.mmx ^= 1, f.lanes128 ^= 1, f.lanes256 ^= 1, f.lanes512 ^= 1, f.bmi2 ^= 1;
    SetCpuFeatures(f);
  };
  {
    CpuFeaturesGuard paths(CpuWidth::Plain);
    EXPECT_TRUE(SameFeatures(Cpu, CpuFeaturesUpTo(CpuWidth::Plain)));
    scrambled();
  }
  EXPECT_TRUE(SameFeatures(Cpu, before));
  auto earlyReturn = [&](bool early) {
    CpuFeaturesGuard paths;
    scrambled();
    if (early) return 1;
    scrambled();
    return 2;
  };
  EXPECT_EQ(earlyReturn(true), 1);
  EXPECT_TRUE(SameFeatures(Cpu, before));
  try {
    CpuFeaturesGuard paths;
    scrambled();
    throw 7;
  } catch (int) {
  }
  EXPECT_TRUE(SameFeatures(Cpu, before));
}

TEST(FastMemory, CopyToScreenWritesAtTheOffsetIntoVideoMemory) {
  std::vector<std::uint8_t> video(64, 0);
  std::vector<std::uint8_t> frame(13, 0x5A);
  ScreenMemory = video.data();
  CopyToScreen(frame.data(), 10, 13);
  for (std::size_t i = 0; i < video.size(); ++i) EXPECT_EQ(video[i], (i >= 10 && i < 23) ? 0x5A : 0) << i;
  ScreenMemory = nullptr;
}

}  // namespace
