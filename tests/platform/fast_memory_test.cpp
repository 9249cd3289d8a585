#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/cpu.h"

namespace {

// Both paths must give the same bytes for every count, the tail included, and
// touch nothing beyond it.
TEST(FastMemory, WideAndPlainCopiesAgreeForEveryTail) {
  for (std::uint32_t count : {0u, 1u, 3u, 4u, 7u, 8u, 13u, 460800u + 5u}) {
    std::vector<std::uint8_t> src(count + 16), a(count + 16, 0xAA), b(count + 16, 0xAA);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 3);
    FastCopyWide(src.data(), a.data(), count);
    FastCopyPlain(src.data(), b.data(), count);
    ASSERT_EQ(a, b) << count;
    for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(a[i], src[i]);
    for (std::uint32_t i = count; i < count + 16; ++i) ASSERT_EQ(a[i], 0xAA);
  }
}

TEST(FastMemory, ZeroClearsExactlyCountBytesOnBothPaths) {
  for (auto zero : {FastZeroWide, FastZeroPlain}) {
    std::vector<std::uint8_t> buf(32, 0x55);
    zero(buf.data() + 1, 13);
    EXPECT_EQ(buf[0], 0x55);
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[14], 0x55);
  }
}

}  // namespace

namespace {

#if defined(__x86_64__)
// Every x86-64 processor has the wide registers.
TEST(DetectMmx, FindsTheWideRegistersOnThisProcessor) {
  DetectMmx();
  EXPECT_EQ(MmxPresent, 1);
}
#endif

TEST(FastMemory, CopyToScreenWritesAtTheOffsetIntoVideoMemory) {
  std::vector<std::uint8_t> video(64, 0);
  std::vector<std::uint8_t> frame(13, 0x5A);
  ScreenMemory = video.data();
  CopyToScreen(frame.data(), 10, 13);
  for (std::size_t i = 0; i < video.size(); ++i) EXPECT_EQ(video[i], (i >= 10 && i < 23) ? 0x5A : 0) << i;
  ScreenMemory = nullptr;
}

}  // namespace
