// Finding and setting the one video mode, through the VESA BIOS.
#include <cstdint>
#include <cstring>

#include "display/display.h"
#include "host/machine.h"
#include "platform/cpu.h"

std::int32_t ScreenWidth = 0;
std::int32_t ScreenHeight = 0;
std::uint16_t* FramePtr = nullptr;
std::int32_t PageOffset = 0;
std::uint8_t Letterbox = 0;
std::uint8_t MotionBlur = 0;
std::uint8_t TripleBuffer = 0;
std::uint8_t UseLfb = 0;
std::int32_t FramesPresented = 0;

std::uint8_t VbeInfoBlock[512];
std::uint8_t ModeInfoBlock[256];

namespace {

// AL = 4Fh means the function is supported, AH = 0 that it succeeded.
constexpr std::uint16_t VbeSuccess = 0x004F;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | std::uint32_t(Get16(p + 2)) << 16; }

std::uint16_t ModeAttributes() { return Get16(ModeInfoBlock + 0); }
// VBE stores the number of pages less one, hence the + 1 where it is used.
std::uint8_t ImagePages() { return ModeInfoBlock[29]; }
std::uint32_t PhysicalBase() { return Get32(ModeInfoBlock + 40); }
std::uint16_t TotalMemory64k() { return Get16(VbeInfoBlock + 18); }

// The back buffer is allocated once and kept; it starts out black.
std::uint16_t* AllocateBackBuffer() {
  std::size_t pixels = std::size_t(ScreenWidth) * std::size_t(ScreenHeight);
  return new std::uint16_t[pixels]();
}

}  // namespace

void InitDisplayGlobals() {
  ScreenWidth = 0;
  ScreenHeight = 0;
  FramePtr = nullptr;
  PageOffset = 0;
  Letterbox = 0;
  MotionBlur = 0;
  TripleBuffer = 0;
  UseLfb = 0;
  FramesPresented = 0;
  ScreenMemory = nullptr;
}

bool VesaDetect() {
  std::uint16_t segment;
  // The BIOS needs a buffer in real-mode memory, which is allocated in 16-byte paragraphs: 512 /
  // 16 = 32.
  if (!DosAllocate(512 / 16, &segment)) return false;
  std::uint8_t* buffer = RealModeAddress(segment, 0);
  // This signature asks the BIOS for the VBE 2.0 form of the block; on success the BIOS replaces
  // it with "VESA", which is tested below.
  std::memcpy(buffer, "VBE2", 4);
  Registers r{};
  r.ax = 0x4F00;
  r.es = segment;
  r.di = 0;
  Int10(r);
  std::memcpy(VbeInfoBlock, buffer, sizeof VbeInfoBlock);
  DosFree(segment);
  return r.ax == VbeSuccess && std::memcmp(VbeInfoBlock, "VESA", 4) == 0;
}

bool VesaGetModeInfo(std::uint16_t mode) {
  std::uint16_t segment;
  if (!DosAllocate(256 / 16, &segment)) return false;
  std::uint8_t* buffer = RealModeAddress(segment, 0);
  Registers r{};
  r.ax = 0x4F01;
  r.cx = mode;
  r.es = segment;
  r.di = 0;
  Int10(r);
  std::memcpy(ModeInfoBlock, buffer, sizeof ModeInfoBlock);
  DosFree(segment);
  // Width and height are set even when the call failed, so the result must be checked before they
  // are used.
  ScreenWidth = Get16(ModeInfoBlock + 18);
  ScreenHeight = Get16(ModeInfoBlock + 20);
  return r.ax == VbeSuccess;
}

// Needs the mode block and screen size from VesaGetModeInfo, and must precede VesaSetMode, which
// reads UseLfb. False means the banked path, not a failure: the back buffer exists either way.
bool SetupFrameBuffers() {
  // Attribute bit 7 marks a linear frame buffer, and flipping takes at least two pages. An
  // ImagePages of 1 gives double buffering, 2 gives triple.
  if (!(ModeAttributes() & 0x80) || ImagePages() + 1 < 2) {
    UseLfb = 0;
    FramePtr = AllocateBackBuffer();
    return false;
  }
  TripleBuffer = ImagePages() + 1 >= 3;
  // Video memory is reported in 64 KB units, so 64 of them map 4 MB.
  ScreenMemory = MapPhysicalRange(PhysicalBase(), std::uint32_t(TotalMemory64k()) * 65536u);
  FramePtr = AllocateBackBuffer();
  UseLfb = 1;
  return true;
}

bool VesaSetMode(std::uint16_t mode) {
  // Bit 14 requests the linear frame buffer, turning 111h into 4111h.
  if (UseLfb) mode |= 0x4000;
  Registers r{};
  r.ax = 0x4F02;
  r.bx = mode;
  Int10(r);
  return r.ax == VbeSuccess;
}

void SetVideoMode(std::uint16_t mode) {
  Registers r{};
  // Leaves AH zero, the classic set-mode function, so only mode numbers up to FFh fit.
  r.ax = mode & 0xFF;
  Int10(r);
}
