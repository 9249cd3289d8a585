// Ports, real-mode memory, DPMI services and interrupt vectors of the host PC.
#include "host/machine.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/keyboard_controller.h"
#include "host/video_card.h"

namespace {

// Conventional memory for BIOS buffers: a small pool of paragraphs in the
// first megabyte, handed out first-fit.
constexpr std::uint16_t PoolFirstSegment = 0x2000;
constexpr std::uint32_t PoolParagraphs = 0x1000;  // 64 KB
std::uint8_t Pool[PoolParagraphs * 16];
// Kept sorted by segment, which the gap search in DosAllocate relies on.
std::vector<std::pair<std::uint16_t, std::uint16_t>> Blocks;  // segment, paragraphs

std::atomic<InterruptHandler> Vectors[256];
std::atomic<std::uint32_t> Eoi{0};

}  // namespace

std::uint8_t* RealModeAddress(std::uint16_t segment, std::uint16_t offset) {
  // Inside the window the offset wraps at 64 KB: A001h:FFFFh gives 1000Fh, cut to 000Fh.
  if (segment >= 0xA000 && segment < 0xB000)
    return host::VgaWindow(static_cast<std::uint16_t>((segment - 0xA000) * 16 + offset));
  std::uint32_t linear = std::uint32_t(segment) * 16 + offset;
  std::uint32_t base = std::uint32_t(PoolFirstSegment) * 16;
  if (linear < base || linear >= base + sizeof Pool) return nullptr;
  return Pool + (linear - base);
}

bool DosAllocate(std::uint16_t paragraphs, std::uint16_t* segment) {
  // next is the first paragraph after the blocks passed so far, and the search stops at the first
  // gap that is large enough. With 10h paragraphs taken at 2000h and more at 2020h, a request for
  // 10h gets 2010h; one for 11h goes behind the later block.
  std::uint32_t next = PoolFirstSegment;
  for (auto& [seg, size] : Blocks) {
    if (seg >= next + paragraphs) break;
    next = seg + size;
  }
  // An empty request or one reaching past segment 3000h fails, and *segment is then left as it
  // was.
  if (paragraphs == 0 || next + paragraphs > PoolFirstSegment + PoolParagraphs) return false;
  std::uint16_t seg = static_cast<std::uint16_t>(next);
  Blocks.push_back({seg, paragraphs});
  std::sort(Blocks.begin(), Blocks.end());
  std::memset(RealModeAddress(seg, 0), 0, std::size_t(paragraphs) * 16);
  *segment = seg;
  return true;
}

void DosFree(std::uint16_t segment) {
  std::erase_if(Blocks, [segment](auto& b) { return b.first == segment; });
}

std::uint8_t* MapPhysicalRange(std::uint32_t physicalBase, std::uint32_t size) {
  // Only the exact start of video memory can be mapped, not an address inside it.
  if (physicalBase != host::VramPhysicalBase || size > host::VramSize()) return nullptr;
  return host::Vram();
}

InterruptHandler GetInterruptVector(std::uint8_t number) { return Vectors[number].load(); }
void SetInterruptVector(std::uint8_t number, InterruptHandler handler) {
  Vectors[number].store(handler);
  // The controller plays the bytes it kept into the show's first handler, so that handler may
  // already run before this call returns.
  if (number == 0x09) host::KeyboardVectorSet(handler);
}

std::uint8_t InPort(std::uint16_t port) {
  switch (port) {
    case PortKeyboardData: return host::KeyboardDataLatch();
    case PortInputStatus: return host::AnswerStatusPort() ? 0x08 : 0x00;
    default: return 0xFF;
  }
}

void OutPort(std::uint16_t port, std::uint8_t value) {
  if (port == PortInterruptController && value == EndOfInterrupt) Eoi.fetch_add(1);
}

std::uint32_t EndOfInterruptCount() { return Eoi.load(); }
