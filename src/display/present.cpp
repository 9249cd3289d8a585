// Bringing a finished frame to the screen: the letterbox band, page flipping
// with optional motion blur on the linear path, the banked copy otherwise.
#include <cstdint>
#include <cstring>

#include "display/display.h"
#include "host/machine.h"
#include "platform/cpu.h"

namespace {

// Bit 3 of the VGA input status register is set during vertical retrace.
constexpr std::uint8_t RetraceBit = 0x08;

// Read from the mode block because ScreenHeight is only 360 while a scene draws.
std::uint16_t ModeHeight() { return static_cast<std::uint16_t>(ModeInfoBlock[20] | ModeInfoBlock[21] << 8); }
std::uint16_t Granularity() { return static_cast<std::uint16_t>(ModeInfoBlock[4] | ModeInfoBlock[5] << 8); }

// Bytes between the start of the back buffer and the first row of the band.
std::int32_t BandOffset() { return ScreenWidth * 480 - (9 * ScreenWidth * ScreenWidth / 16); }

std::uint16_t* Advance(std::uint16_t* p, std::int32_t bytes) {
  return reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(p) + bytes);
}

}  // namespace

// The first loop lets a retrace already under way finish and the second waits for the next to
// begin, so the caller gets a whole retrace period instead of the tail of one.
void WaitRetrace() {
  while (InPort(PortInputStatus) & RetraceBit) {
  }
  while (!(InPort(PortInputStatus) & RetraceBit)) {
  }
}

void SetBank(std::uint16_t bank) {
  Registers r{};
  r.ax = 0x4F05;
  r.bx = 0;
  std::uint16_t granularity = Granularity();
  // The BIOS counts window positions in granularity units, while bank counts 64 KB steps. With a
  // granularity of 4 KB, bank 2 becomes 2 * 16 = 32. A reported zero would divide by zero, so the
  // factor is then 1.
  r.dx = static_cast<std::uint16_t>(bank * (granularity ? 64 / granularity : 1));
  Int10(r);
}

void SetDisplayStart(std::uint16_t pixel, std::uint16_t line) {
  Registers r{};
  r.ax = 0x4F07;
  r.bx = 0;
  r.cx = pixel;
  r.dx = line;
  Int10(r);
}

void BankedCopy(const std::uint16_t* source) {
  const auto* src = reinterpret_cast<const std::uint8_t*>(source);
  std::uint32_t size = std::uint32_t(ScreenWidth) * std::uint32_t(ScreenHeight) * 2;
  // At 640 x 480 the size is 614400 bytes: 9 full banks and 24576 bytes left. The loop selects the
  // next bank after each copy, so bank 9 is already set for the remainder.
  std::uint32_t banks = size / 65536;
  SetBank(0);
  for (std::uint32_t i = 1; i <= banks; ++i) {
    FastCopy(src, RealModeAddress(0xA000, 0), 65536);
    SetBank(static_cast<std::uint16_t>(i));
    src += 65536;
  }
  FastCopy(src, RealModeAddress(0xA000, 0), size % 65536);
}

void AveragePages(std::int32_t sourceOffset, std::int32_t destinationOffset) {
  std::uint32_t words = std::uint32_t(ScreenWidth) * 480 / 2;
  const std::uint8_t* s = ScreenMemory + sourceOffset;
  std::uint8_t* d = ScreenMemory + destinationOffset;
  for (std::uint32_t i = 0; i < words; ++i, s += 4, d += 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, d, 4);
    // Averages two 5-6-5 pixels at once. The mask 7BEFh drops the bit each colour field would
    // shift into its neighbour, and halving before adding keeps the sum from overflowing. White
    // with white gives 7BEFh + 7BEFh = F7DEh, slightly darker than FFFFh.
    std::uint32_t avg = ((a >> 1) & 0x7BEF7BEFu) + ((b >> 1) & 0x7BEF7BEFu);
    std::memcpy(d, &avg, 4);
  }
}

// Must run before drawing each letterboxed frame, as PresentFrame steps FramePtr back by the same
// distance. At 640 x 480 that is 614400 / 2 - 230400 = 76800 bytes, or 60 rows. A second call
// before presenting moves nothing, because ScreenHeight is then 360.
void EnterLetterbox() {
  if (!Letterbox) return;
  FramePtr = Advance(FramePtr, ScreenWidth * ScreenHeight - (9 * ScreenWidth * ScreenWidth / 16));
  ScreenHeight = 9 * ScreenWidth / 16;
}

void PresentFrame() {
  const std::int32_t band = BandOffset();
  if (Letterbox) {
    ScreenHeight = ModeHeight();
    FramePtr = Advance(FramePtr, -band);
  }
  // This path sends all 480 rows, bars included, and ignores MotionBlur and TripleBuffer.
  if (!UseLfb) {
    WaitRetrace();
    BankedCopy(FramePtr);
    ++FramesPresented;
    return;
  }

  // Narrows the copy to the 360 rows of the band, at the same 60-row offset in buffer and page.
  if (Letterbox) {
    FramePtr = Advance(FramePtr, band);
    PageOffset += band;
    ScreenHeight = 9 * ScreenWidth / 16;
  }
  CopyToScreen(FramePtr, static_cast<std::uint32_t>(PageOffset),
               std::uint32_t(ScreenWidth) * std::uint32_t(ScreenHeight) * 2);
  if (Letterbox) {
    ScreenHeight = 480;
    FramePtr = Advance(FramePtr, -band);
    // PageOffset has to be a plain page start again, since the comparisons below test it for 0 and
    // page.
    PageOffset -= band;
  }

  const std::int32_t page = ScreenWidth * 480 * 2;
  if (TripleBuffer) {
    if (PageOffset == 0) {
      // Mixes the page shown before into the one just written. That page was itself blurred, so
      // older frames fade by half each time.
      if (MotionBlur) AveragePages(2 * page, 0);
      PageOffset = page;
      SetDisplayStart(0, 0);
    } else if (PageOffset == page) {
      if (MotionBlur) AveragePages(0, page);
      PageOffset = 2 * page;
      SetDisplayStart(0, 480);
    } else {
      if (MotionBlur) AveragePages(page, 2 * page);
      PageOffset = 0;
      SetDisplayStart(0, 960);
    }
  } else {
    if (PageOffset == 0) {
      if (MotionBlur) AveragePages(page, 0);
      PageOffset = page;
      SetDisplayStart(0, 0);
    } else {
      if (MotionBlur) AveragePages(0, page);
      PageOffset = 0;
      SetDisplayStart(0, 480);
    }
    // With two pages the next frame goes into the page just replaced, so the flip has to take
    // effect before drawing resumes.
    WaitRetrace();
  }
  ++FramesPresented;
}
