#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/cpu.h"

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

// Every x86-64 processor has the wide registers, and every other build (arm64)
// takes the same paths: the show is drawn alike everywhere.
TEST(DetectMmx, FindsTheWideRegistersOnThisProcessor) {
  DetectMmx();
  EXPECT_EQ(MmxPresent, 1);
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
