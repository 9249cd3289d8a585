// The show's Deflate decoder against zlib's inflate and libdeflate on the same
// members: text, a picture and a mix with stored stretches (the decoder was tuned
// on these), and members it was not tuned on: the system's licence texts, a
// program binary and a smooth picture with noise; all compressed by zlib at level 9. Our decoder reads the member from
// a file as the archive layer does; zlib and libdeflate get the compressed bytes in memory.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive/inflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Strings together words drawn at random, with one separator in about nine a newline. The fixed
// seed gives the same bytes on every run, so timings can be compared between runs.
Bytes Text(std::size_t size) {
  static const char* const words[] = {"shroom", "vyr", "demo", "tracker", "pattern", "raster", "spline",
                                      "the",    "of",  "a",    "scene",   "frame",   "pixel",  "letterbox"};
  std::mt19937 random(1);
  Bytes out;
  while (out.size() < size) {
    std::string w = words[random() % std::size(words)];
    out.insert(out.end(), w.begin(), w.end());
    out.push_back(random() % 9 ? ' ' : '\n');
  }
  // The last word and its separator can run past the requested size; the excess is cut here.
  out.resize(size);
  return out;
}

// Little-endian RGB565 pixels in frames of 640 x 360, the row wrapping to 0 after each frame. Red
// and blue are plain steps that repeat exactly from frame to frame; only green carries noise. At x
// = 40, y = 32 red is 2 + 2 = 4 and green is 1280 / 700 = 1 plus 0 to 2.
Bytes Picture(std::size_t size) {
  std::mt19937 random(2);
  Bytes out(size);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    std::uint32_t x = (i / 2) % 640, y = (i / 2) / 640 % 360;
    std::uint32_t r = (x / 20 + y / 16) & 31, g = ((x * y) / 700 + random() % 3) & 63, b = (y / 12 + x / 80) & 31;
    auto pixel = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
    out[i] = static_cast<std::uint8_t>(pixel);
    out[i + 1] = static_cast<std::uint8_t>(pixel >> 8);
  }
  return out;
}

// Joins stretches cut from the text, from the picture, and of pure random bytes. Deflate cannot
// shrink the random ones, which is what brings stored blocks into the stream.
Bytes Mixed(std::size_t size) {
  Bytes text = Text(size), picture = Picture(size);
  std::mt19937 random(3);
  Bytes out;
  while (out.size() < size) {
    // Stretches are 20000 to 69999 bytes long, so size must be above 69999: the subtraction is
    // unsigned and its result is a divisor.
    std::size_t n = 20000 + random() % 50000, from = random() % (size - n);
    switch (random() % 3) {
      case 0: out.insert(out.end(), text.begin() + from, text.begin() + from + n); break;
      case 1: out.insert(out.end(), picture.begin() + from, picture.begin() + from + n); break;
      default:
        // A random stretch is a quarter as long as a copied one, which keeps the incompressible
        // share small.
        for (std::size_t i = 0; i < n / 4; ++i) out.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  out.resize(size);
  return out;
}

// A smooth 24-bit picture with a little noise, made unlike the one above.
Bytes Photo(std::uint32_t width, std::uint32_t height) {
  std::mt19937 random(4);
  Bytes out;
  out.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      // The mask makes the slope climb to 255 and start again at 0. The byte casts below wrap in
      // the same way: 255 + 4 is stored as 3.
      std::uint32_t hill = (x * x / 97 + y * 3 + (x ^ y) / 5) & 255;
      out.push_back(static_cast<std::uint8_t>(hill + random() % 5));
      out.push_back(static_cast<std::uint8_t>((x / 3 + y / 2) + random() % 3));
      out.push_back(static_cast<std::uint8_t>((255 - hill / 2) + random() % 7));
    }
  return out;
}

// Joins the files in the order given. One that cannot be opened adds no bytes and raises no error,
// so the result is empty only if nothing at all could be read.
Bytes ReadFiles(std::initializer_list<const char*> paths) {
  Bytes out;
  for (const char* path : paths) {
    std::ifstream in(path, std::ios::binary);
    out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

Bytes Licences() {
  return ReadFiles({"/usr/share/common-licenses/Apache-2.0", "/usr/share/common-licenses/Artistic",
                    "/usr/share/common-licenses/GFDL-1.3", "/usr/share/common-licenses/GPL-2",
                    "/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/LGPL-2.1",
                    "/usr/share/common-licenses/MPL-1.1", "/usr/share/common-licenses/MPL-2.0"});
}

// The plain bytes, their raw Deflate stream, and a descriptor of a file holding that same stream.
// An empty data means the member is unavailable; stream is then empty too and file stays -1.
struct Member {
  Bytes data, stream;
  int file = -1;
};

Member Make(Bytes data) {
  Member m;
  if (data.empty()) return m;  // a system file that is missing: its runs report it
  m.data = std::move(data);
  z_stream z{};
  // Negative window bits ask for raw Deflate with a 32 KB window and no zlib header or checksum,
  // the form all three decoders are given.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // The bound covers the worst case, so a single call with Z_FINISH must reach the end of the
  // stream; the buffer is cut to the real length afterwards.
  m.stream.resize(deflateBound(&z, m.data.size()));
  z.next_in = m.data.data();
  z.avail_in = static_cast<uInt>(m.data.size());
  z.next_out = m.stream.data();
  z.avail_out = static_cast<uInt>(m.stream.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  m.stream.resize(z.total_out);
  deflateEnd(&z);
  char path[] = "/tmp/vyr-bench-inflate-XXXXXX";
  m.file = mkstemp(path);
  if (m.file < 0 || write(m.file, m.stream.data(), m.stream.size()) != static_cast<ssize_t>(m.stream.size()))
    std::abort();
  // The name goes at once but the open descriptor keeps the contents, so no file is left behind
  // when the process ends.
  unlink(path);
  return m;
}

// The first call builds all six members, before that benchmark's timed loop starts; later calls
// only index the array. The index must be 0 to 5.
const Member& Get(int which) {
  static const Member members[] = {Make(Text(8 << 20)), Make(Picture(640 * 360 * 2 * 12)),   Make(Mixed(6 << 20)),
                                   Make(Licences()),    Make(ReadFiles({"/usr/bin/cmake"})), Make(Photo(1920, 1080))};
  return members[which];
}

// In the order of the array in Get; a member added there needs its name here and a higher
// MemberCount.
const char* const Names[] = {"text", "picture", "mixed", "licences", "binary", "photo"};
constexpr int MemberCount = 6;

void OwnInflate(benchmark::State& state) {
  const Member& m = Get(static_cast<int>(state.range(0)));
  // Returning here also keeps the label below from dividing by an empty stream's size.
  if (m.data.empty()) {
    state.SkipWithError("member missing on this system");
    return;
  }
  Bytes out(m.data.size());
  for (auto _ : state) {
    // A new request for each pass, so that nothing carries over from the one before.
    InflateRequest request{0, static_cast<std::uint32_t>(out.size()), out.data(), 0};
    if (Inflate(m.file, 0, static_cast<std::uint32_t>(m.stream.size()), MethodDeflated, nullptr, request) !=
            InflateDone ||
        request.delivered != out.size())
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  // Compared after the loop, outside the timing; it checks what the last pass left.
  if (out != m.data) state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.data.size()));
  // The integer division keeps hundredths, and four characters are shown: 8388608 bytes from
  // 2000000 give 419, then 4.19; a ratio of 12.34 shows as 12.3.
  state.SetLabel(std::string(Names[state.range(0)]) + ", ratio " +
                 std::to_string(m.data.size() * 100 / m.stream.size() / 100.0).substr(0, 4));
}

void ZlibInflate(benchmark::State& state) {
  const Member& m = Get(static_cast<int>(state.range(0)));
  if (m.data.empty()) {
    state.SkipWithError("member missing on this system");
    return;
  }
  Bytes out(m.data.size());
  z_stream z{};
  inflateInit2(&z, -15);
  for (auto _ : state) {
    // Resetting reuses the state allocated before the loop, so the timing holds no allocation.
    inflateReset(&z);
    z.next_in = const_cast<Bytef*>(m.stream.data());
    z.avail_in = static_cast<uInt>(m.stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
  inflateEnd(&z);
  if (out != m.data) state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.data.size()));
  state.SetLabel(Names[state.range(0)]);
}

void LibdeflateInflate(benchmark::State& state) {
  const Member& m = Get(static_cast<int>(state.range(0)));
  if (m.data.empty()) {
    state.SkipWithError("member missing on this system");
    return;
  }
  Bytes out(m.data.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    std::size_t got = 0;
    // With a place given for the length, libdeflate also reports success when the output is short,
    // hence the separate check of got.
    if (libdeflate_deflate_decompress(d, m.stream.data(), m.stream.size(), out.data(), out.size(), &got) !=
            LIBDEFLATE_SUCCESS ||
        got != out.size())
      state.SkipWithError("libdeflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  if (out != m.data) state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.data.size()));
  state.SetLabel(Names[state.range(0)]);
}

}  // namespace

// DenseRange includes both ends, hence the - 1: arguments 0 to 5.
BENCHMARK(OwnInflate)->DenseRange(0, MemberCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibInflate)->DenseRange(0, MemberCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(LibdeflateInflate)->DenseRange(0, MemberCount - 1)->Unit(benchmark::kMillisecond);
