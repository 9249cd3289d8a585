// Arbitrary bytes to Inflate: the first 13 bytes choose the request and the
// checkpoint (bits, window position, base, window pieces), the rest is the stream.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "archive/inflate.h"

namespace {

std::uint32_t Get16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// The largest count is 65535 * 16 = 1048560, just under this buffer's 1048576 bytes.
std::uint8_t Output[1 << 20];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int file = memfd_create("inflate-stream", 0);
  if (file < 0) std::abort();
  if (size < 13) return 0;
  std::uint32_t target = Get16(data) * 16;
  std::uint32_t count = Get16(data + 2) * 16;
  Checkpoint checkpoint{};
  // Up to 19 bits are claimed for a 16-bit buffer, and window positions below go up to 32999, past
  // Deflate's 32768, so impossible checkpoints are tried too.
  checkpoint.bitCount = data[4] % 20;
  checkpoint.bitBuffer = static_cast<std::uint16_t>(Get16(data + 5));
  checkpoint.windowPosition = static_cast<std::uint16_t>(Get16(data + 7) % 33000);
  checkpoint.outputBase = data[9] * 4096u;
  std::uint32_t windowData = data[10] % 64;
  std::uint32_t compressedSlack = Get16(data + 11) % 8;
  data += 13;
  size -= 13;
  // The window pieces come out of the input itself, so they cannot be longer than what is left of
  // it.
  if (windowData > size) windowData = static_cast<std::uint32_t>(size);
  checkpoint.windowDataSize = static_cast<std::uint16_t>(windowData);
  checkpoint.windowData = const_cast<std::uint8_t*>(data);
  data += windowData;
  size -= windowData;

  // Emptying the shared file first keeps the tail of a longer earlier input from showing behind
  // this one.
  if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  InflateRequest request{target, count, Output, 0};
  // Declares the stream up to 7 bytes shorter than the file: 100 bytes with a slack of 5 are
  // passed as 95.
  auto compressedSize = static_cast<std::uint32_t>(size > compressedSlack ? size - compressedSlack : size);
  std::int32_t result = Inflate(file, 0, compressedSize, MethodDeflated, &checkpoint, request);
  if (request.delivered > count) std::abort();
  // Bad or short data is a normal outcome here; any result outside these three is a failure.
  if (result != InflateDone && result != InflateDataRanOut && result != InflateBadData) std::abort();
  return 0;
}
