// The Deflate decoder against streams made by zlib and streams crafted bit by bit.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "archive/inflate.h"
#include "archive_test_support.h"

namespace {

Bytes Slice(const Bytes& data, std::size_t from, std::size_t count) {
  if (from >= data.size()) return {};
  if (count > data.size() - from) count = data.size() - from;
  return Bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
               data.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST(Inflate, DecodesZlibStreamsOfEveryLevelAndStrategyWholeAndFromOffsets) {
  struct Input {
    const char* kind;
    Bytes data;
  };
  const Input inputs[] = {{"text", TextLike(200000, 1)},
                          {"picture", PictureLike(150000, 2)},
                          {"random", RandomBytes(70000, 3)},
                          {"empty", {}},
                          {"one byte", {42}}};
  const int levels[] = {0, 1, 6, 9};
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  const std::uint32_t requests[][2] = {{0, 0xFFFFFFFFu}, {1, 10},        {32767, 2},    {32768, 1},
                                       {40000, 10},      {65536, 65536}, {65535, 32769}};
  for (const Input& input : inputs)
    for (int level : levels)
      for (int strategy : strategies) {
        SCOPED_TRACE(std::string(input.kind) + " level " + std::to_string(level) + " strategy " +
                     std::to_string(strategy));
        Bytes stream = ZlibDeflate(input.data, level, strategy);
        auto size = static_cast<std::uint32_t>(input.data.size());
        InflateResult whole = InflateBytes(stream, 0, size);
        ASSERT_EQ(whole.result, InflateDone);
        ASSERT_EQ(whole.out, input.data);
        for (auto [target, count] : requests) {
          std::uint32_t wanted = count == 0xFFFFFFFFu ? size : count;
          InflateResult part = InflateBytes(stream, target, wanted);
          ASSERT_EQ(part.result, InflateDone) << target;
          ASSERT_EQ(part.out, Slice(input.data, target, wanted)) << target;
        }
        // The tail, asking for more than there is.
        if (size >= 10) {
          InflateResult tail = InflateBytes(stream, size - 10, 100);
          EXPECT_EQ(tail.out, Slice(input.data, size - 10, 10));
        }
      }
}

TEST(Inflate, DecodesOneStreamOfStoredFixedAndDynamicBlocks) {
  Bytes data = TextLike(180000, 7);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 0, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes stream(deflateBound(&z, data.size()) + 4096);
  z.next_out = stream.data();
  z.avail_out = static_cast<uInt>(stream.size());
  z.next_in = data.data();
  const int params[][2] = {{0, Z_DEFAULT_STRATEGY}, {9, Z_FIXED}, {9, Z_DEFAULT_STRATEGY}, {1, Z_HUFFMAN_ONLY}};
  for (int i = 0; i < 4; ++i) {
    if (i) {
      ASSERT_EQ(deflateParams(&z, params[i][0], params[i][1]), Z_OK);
    }
    z.avail_in = 45000;
    ASSERT_EQ(deflate(&z, i == 3 ? Z_FINISH : Z_BLOCK), i == 3 ? Z_STREAM_END : Z_OK);
  }
  stream.resize(z.total_out);
  deflateEnd(&z);
  EXPECT_EQ(stream[0] & 7, 0);  // begins with a stored block
  InflateResult whole = InflateBytes(stream, 0, static_cast<std::uint32_t>(data.size()));
  ASSERT_EQ(whole.result, InflateDone);
  EXPECT_EQ(whole.out, data);
  for (std::uint32_t target : {44990u, 90000u, 135001u, 179000u}) {
    InflateResult part = InflateBytes(stream, target, 3000);
    EXPECT_EQ(part.out, Slice(data, target, 3000)) << target;
  }
}

// A block boundary at output position 32868, i.e. window position 100 after
// the first wrap, with the decoder's bits there and the whole window saved.
TEST(Inflate, ResumesFromACheckpointWithAWholeWindow) {
  Bytes data = TextLike(120000, 11);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes stream(deflateBound(&z, data.size()) + 64);
  z.next_out = stream.data();
  z.avail_out = static_cast<uInt>(stream.size());
  z.next_in = data.data();
  z.avail_in = 32868;
  ASSERT_EQ(deflate(&z, Z_BLOCK), Z_OK);
  unsigned pending = 0;
  int bits = 0;
  ASSERT_EQ(deflatePending(&z, &pending, &bits), Z_OK);
  ASSERT_EQ(pending, 0u);
  auto boundaryByte = static_cast<std::uint32_t>(z.total_out);
  z.avail_in = static_cast<uInt>(data.size() - 32868);
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  stream.resize(z.total_out);
  deflateEnd(&z);

  Bytes window;
  window.push_back(0);
  window.push_back(0);
  window.push_back(0x00);
  window.push_back(0x80);  // one piece: offset 0, length 32768
  for (std::uint32_t i = 0; i < 32768; ++i) window.push_back(data[i < 100 ? 32768 + i : i]);
  Checkpoint c{};
  c.outputBase = 32768;
  c.windowPosition = 100;
  c.windowDataSize = static_cast<std::uint16_t>(window.size());
  c.windowData = window.data();
  if (bits == 0) {
    c.inputOffset = boundaryByte;
  } else {
    c.inputOffset = boundaryByte + 1;
    c.bitBuffer = static_cast<std::uint16_t>(stream[boundaryByte] >> bits);
    c.bitCount = static_cast<std::uint8_t>(8 - bits);
  }
  auto rest = static_cast<std::uint32_t>(data.size() - 32800);
  InflateResult resumed = InflateBytes(stream, 32800, rest, &c);
  ASSERT_EQ(resumed.result, InflateDone);
  EXPECT_EQ(resumed.out, Slice(data, 32800, rest));

  // The same checkpoint without its window data cannot get it right: the
  // stream really reaches back into the saved window.
  Checkpoint bare = c;
  bare.windowDataSize = 0;
  EXPECT_NE(InflateBytes(stream, 32800, rest, &bare).out, Slice(data, 32800, rest));
}

Bytes FixedBlockBits(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> codes) {
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  for (auto [code, length] : codes) w.PutCode(code, length);
  return w.bytes;
}

// Fixed codes: literal b is 30h + b in 8 bits, length 3 is 0000001b (7 bits),
// end of block is 7 zero bits, distance code d is d in 5 bits.
constexpr std::pair<std::uint32_t, std::uint32_t> Literal(std::uint8_t b) { return {0x30u + b, 8}; }
constexpr std::pair<std::uint32_t, std::uint32_t> LengthThree{1, 7};
constexpr std::pair<std::uint32_t, std::uint32_t> EndOfBlock{0, 7};
constexpr std::pair<std::uint32_t, std::uint32_t> Distance(std::uint32_t code) { return {code, 5}; }

Bytes DynamicStream(const std::vector<std::uint8_t>& literalLengths, const std::vector<std::uint8_t>& distanceLengths,
                    const std::vector<std::uint32_t>& symbols) {
  BitWriter w;
  PutDynamicHeader(w, true, literalLengths, distanceLengths);
  auto codes = CanonicalCodes(literalLengths);
  auto distanceCodes = CanonicalCodes(distanceLengths);
  bool distanceNext = false;
  for (std::uint32_t s : symbols) {
    if (distanceNext)
      w.PutCode(distanceCodes[s], distanceLengths[s]);
    else
      w.PutCode(codes[s], literalLengths[s]);
    distanceNext = !distanceNext && s > 256;
  }
  return w.bytes;
}

std::vector<std::uint8_t> Lengths(std::size_t count,
                                  std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> set) {
  std::vector<std::uint8_t> lengths(count);
  for (auto [symbol, length] : set) lengths[symbol] = length;
  return lengths;
}

TEST(Inflate, ResultsForBadAndEdgeStreams) {
  const std::uint32_t a = 'a';
  struct Case {
    const char* what;
    Bytes stream;
    std::int32_t result;
    std::string out;
  };
  BitWriter repeatPastEnd;  // code 16 running past HLIT + HDIST + 258 lengths
  repeatPastEnd.Put(1, 1);
  repeatPastEnd.Put(2, 2);
  repeatPastEnd.Put(0, 5);
  repeatPastEnd.Put(0, 5);
  repeatPastEnd.Put(1, 4);                                          // five code-length lengths: 16 17 18 0 8
  for (std::uint32_t l : {1, 0, 0, 0, 1}) repeatPastEnd.Put(l, 3);  // 8 is code 0, 16 is code 1
  repeatPastEnd.PutCode(0, 1);
  for (int i = 0; i < 43; ++i) {
    repeatPastEnd.PutCode(1, 1);
    repeatPastEnd.Put(3, 2);
  }
  const Case cases[] = {
      {"stored block with LEN 5, NLEN 5", {0x01, 0x05, 0x00, 0x05, 0x00}, InflateBadData, ""},
      {"stored block with a good NLEN", {0x01, 0x02, 0x00, 0xFD, 0xFF, 'o', 'k'}, InflateDone, "ok"},
      {"block type 3", {0x07}, InflateBadData, ""},
      {"code 16 repeating past the last length", repeatPastEnd.bytes, InflateBadData, ""},
      {"distance code 0", FixedBlockBits({Literal('a'), LengthThree, Distance(0), EndOfBlock}), InflateDone, "aaaa"},
      {"distance code 30", FixedBlockBits({Literal('a'), LengthThree, Distance(30), EndOfBlock}), InflateBadData, ""},
      {"distance code 31", FixedBlockBits({Literal('a'), LengthThree, Distance(31), EndOfBlock}), InflateBadData, ""},
      {"a match before any output copies from the zeroed window",
       FixedBlockBits({LengthThree, Distance(3), Literal('z'), EndOfBlock}), InflateDone, std::string("\0\0\0z", 4)},
      {"length code with an empty distance code",
       DynamicStream(Lengths(258, {{a, 1}, {256, 2}, {257, 2}}), {0}, {a, 257}), InflateBadData, ""},
      {"literals only with an empty distance code",
       DynamicStream(Lengths(258, {{a, 1}, {256, 2}, {257, 2}}), {0}, {a, a, 256}), InflateDone, "aa"},
      {"incomplete literal/length code", DynamicStream(Lengths(257, {{a, 1}, {256, 2}}), {1}, {a, 256}), InflateBadData,
       ""},
      {"over-subscribed distance code", DynamicStream(Lengths(258, {{a, 1}, {256, 2}, {257, 2}}), {1, 1, 1}, {a, 256}),
       InflateBadData, ""},
      {"incomplete distance code is accepted",
       DynamicStream(Lengths(258, {{a, 1}, {256, 2}, {257, 2}}), {1}, {a, 257, 0, 256}), InflateDone, "aaaa"},
      {"literal/length symbol 286",
       DynamicStream(Lengths(287, {{a, 2}, {256, 2}, {257, 2}, {286, 2}}), {1}, {a, 286, 0, 256}), InflateBadData, ""},
  };
  // Output reaches the caller when the window fills or the stream ends, so a
  // failure this early delivers nothing.
  for (const Case& c : cases) {
    InflateResult r = InflateBytes(c.stream, 0, 100);
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), c.out) << c.what;
  }
}

TEST(Inflate, ReportsDataRunningOutWhenTheStreamIsCutShort) {
  Bytes data = RandomBytes(20000, 5);
  Bytes text = TextLike(200000, 5);
  data.insert(data.end(), text.begin(), text.end());
  Bytes stream = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  ASSERT_GT(stream.size(), 3 * 4096u);
  auto half = static_cast<std::uint32_t>(stream.size() / 2);
  // The file ends at the cut.
  Bytes cut(stream.begin(), stream.begin() + half);
  EXPECT_EQ(InflateBytes(cut, 0, static_cast<std::uint32_t>(data.size())).result, InflateDataRanOut);
  // The file goes on, but the compressed size says the data ends halfway.
  InflateResult r = InflateBytes(stream, 0, static_cast<std::uint32_t>(data.size()), nullptr, half);
  EXPECT_EQ(r.result, InflateDataRanOut);
  // Whatever was delivered before is right.
  EXPECT_EQ(r.out, Slice(data, 0, r.out.size()));
}

TEST(Inflate, RefusesOtherMethods) {
  Bytes stream = ZlibDeflate(TextLike(1000, 1), 6, Z_DEFAULT_STRATEGY);
  for (std::int32_t method : {0, 6, 9, 12})
    EXPECT_EQ(InflateBytes(stream, 0, 1000, nullptr, UINT32_MAX - 2, method).result, InflateBadMethod) << method;
}

TEST(Inflate, RestoresCheckpointWindowPiecesAndRefusesThoseOutsideTheWindow) {
  Bytes stream = FixedBlockBits({EndOfBlock});
  struct Case {
    const char* what;
    Bytes pieces;
    std::uint16_t windowPosition;
    std::uint8_t bitCount;
    std::int32_t result;
    std::string out;
  };
  const Case cases[] = {
      {"two pieces", {0, 0, 3, 0, 'h', 'e', 'l', 3, 0, 2, 0, 'l', 'o'}, 5, 0, InflateDone, "hello"},
      {"a piece ending at the window's end", {0xFE, 0x7F, 2, 0, 'x', 'y'}, 0, 0, InflateDone, ""},
      {"a piece past the window's end", {0xFF, 0x7F, 2, 0, 'x', 'y'}, 0, 0, InflateBadData, ""},
      {"a piece longer than the window data", {0, 0, 10, 0, 'h', 'e', 'l', 'l', 'o'}, 5, 0, InflateBadData, ""},
      {"a piece head cut short", {0, 0, 1}, 0, 0, InflateBadData, ""},
      {"window position past the window", {}, 32769, 0, InflateBadData, ""},
      {"more bits than the bit buffer holds", {}, 0, 17, InflateBadData, ""},
  };
  for (const Case& c : cases) {
    Checkpoint checkpoint{};
    checkpoint.windowPosition = c.windowPosition;
    checkpoint.bitCount = c.bitCount;
    checkpoint.windowDataSize = static_cast<std::uint16_t>(c.pieces.size());
    checkpoint.windowData = const_cast<std::uint8_t*>(c.pieces.data());
    InflateResult r = InflateBytes(stream, 0, 100, &checkpoint);
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), c.out) << c.what;
  }
}

// Matches reaching back the whole window read the oldest bytes, also right
// after a short match ends next to them; zlib's inflate is the reference.
TEST(Inflate, MatchesReachingBackTheWholeWindowReadTheOldestBytes) {
  Bytes random = RandomBytes(40000, 8);
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  auto literal = [&](std::uint8_t v) { v < 144 ? w.PutCode(0x30u + v, 8) : w.PutCode(0x190u + v - 144, 9); };
  auto match = [&](std::uint32_t lengthCode, std::uint32_t distanceCode, std::uint32_t extra, std::uint32_t extraBits) {
    w.PutCode(lengthCode - 256, 7);
    w.PutCode(distanceCode, 5);
    w.Put(extra, extraBits);
  };
  for (std::uint32_t i = 0; i < 35000; ++i) literal(random[i]);
  match(257, 5, 1, 1);       // length 3, distance 8
  match(257, 29, 8189, 13);  // length 3, distance 32766
  match(264, 29, 8191, 13);  // length 10, distance 32768
  for (std::uint32_t i = 35000; i < 40000; ++i) literal(random[i]);
  match(264, 29, 8180, 13);  // length 10, distance 32757
  w.PutCode(0, 7);

  Bytes expected(50000);
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = w.bytes.data();
  z.avail_in = static_cast<uInt>(w.bytes.size());
  z.next_out = expected.data();
  z.avail_out = static_cast<uInt>(expected.size());
  ASSERT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  expected.resize(z.total_out);
  inflateEnd(&z);
  ASSERT_EQ(expected.size(), 40026u);
  InflateResult r = InflateBytes(w.bytes, 0, 50000);
  EXPECT_EQ(r.result, InflateDone);
  EXPECT_EQ(r.out, expected);
}

// zlib's own decoding of a raw stream, as the reference; empty when zlib fails.
Bytes ZlibInflate(const Bytes& stream, std::size_t room) {
  Bytes out(room);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  bool done = inflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  inflateEnd(&z);
  return done ? out : Bytes{};
}

// Every length 3 to 258 at distances from 1 to 32768, in a fixed block whose
// literals and matches follow each other in every order the copy paths meet.
TEST(Inflate, CopiesEveryLengthAtShortAndLongDistances) {
  constexpr std::uint16_t lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr std::uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  Bytes random = RandomBytes(40000, 11);
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  auto literal = [&](std::uint8_t v) { v < 144 ? w.PutCode(0x30u + v, 8) : w.PutCode(0x190u + v - 144, 9); };
  auto match = [&](std::uint32_t length, std::uint32_t distance) {
    std::uint32_t code = 28;
    while (lengthBase[code] > length) --code;
    std::uint32_t symbol = 257 + code;
    symbol < 280 ? w.PutCode(symbol - 256, 7) : w.PutCode(0xC0u + symbol - 280, 8);
    w.Put(length - lengthBase[code], lengthExtra[code]);
    std::uint32_t d = 0, base = 1;  // distance codes: two per doubling from 5 on
    while (true) {
      std::uint32_t extra = d < 4 ? 0 : d / 2 - 1;
      if (distance < base + (1u << extra)) {
        w.PutCode(d, 5);
        w.Put(distance - base, extra);
        break;
      }
      base += 1u << extra;
      ++d;
    }
  };
  std::uint32_t written = 0, next = 0;
  for (; written < 32768; ++written) literal(random[next++ % random.size()]);
  const std::uint32_t distances[] = {1,   2,   3,   4,    5,    6,    7,     8,     9,     10,   11, 12,
                                     13,  15,  16,  17,   23,   24,   31,    32,    33,    63,   64, 65,
                                     100, 255, 256, 1000, 4097, 8191, 16385, 24577, 32767, 32768};
  for (std::uint32_t distance : distances)
    for (std::uint32_t length = 3; length <= 258; ++length) {
      match(length, distance);
      if (length % 3 == 0) literal(random[next++ % random.size()]);
    }
  w.PutCode(0, 7);
  Bytes expected = ZlibInflate(w.bytes, 4 << 20);
  ASSERT_FALSE(expected.empty());
  // Straight into the destination, and through the window (which slides)
  // into a sink.
  for (bool throughSink : {false, true}) {
    InflateResult r =
        InflateBytes(w.bytes, 0, static_cast<std::uint32_t>(expected.size()), nullptr, UINT32_MAX - 2, 8, throughSink);
    EXPECT_EQ(r.result, InflateDone) << throughSink;
    EXPECT_EQ(r.out, expected) << throughSink;
  }
}

// Streams damaged by flipped bytes or cut short: a stream zlib still decodes
// gives the same bytes here, and every other one ends in an error result
// without reading or writing out of bounds.
TEST(Inflate, DamagedStreamsDecodeAsZlibDoesOrFailCleanly) {
  Bytes text = TextLike(120000, 12);
  Bytes picture = PictureLike(60000, 13);
  text.insert(text.end(), picture.begin(), picture.end());
  std::uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int level : {1, 6, 9})
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
      const Bytes stream = ZlibDeflate(text, level, strategy);
      for (int trial = 0; trial < 40; ++trial) {
        Bytes damaged = stream;
        if (trial % 4 == 3) {
          damaged.resize(next() % damaged.size());
        } else {
          for (int flips = 1 + trial % 3; flips > 0; --flips)
            damaged[next() % damaged.size()] ^= static_cast<std::uint8_t>(1 + next() % 255);
        }
        SCOPED_TRACE("level " + std::to_string(level) + " strategy " + std::to_string(strategy) + " trial " +
                     std::to_string(trial));
        const std::uint32_t room = 1 << 20;
        Bytes expected = ZlibInflate(damaged, room);
        InflateResult r = InflateBytes(damaged, 0, room, nullptr, static_cast<std::uint32_t>(damaged.size()));
        EXPECT_LE(r.out.size(), room);
        // Decoding straight into a destination ends as decoding through the
        // window does, with the same bytes delivered up to the failure.
        InflateResult sunk =
            InflateBytes(damaged, 0, room, nullptr, static_cast<std::uint32_t>(damaged.size()), 8, true);
        EXPECT_EQ(r.result, sunk.result);
        EXPECT_EQ(r.out, sunk.out);
        if (!expected.empty()) {
          EXPECT_EQ(r.result, InflateDone);
          EXPECT_EQ(r.out, expected);
        } else {
          EXPECT_TRUE(r.result == InflateDone || r.result == InflateBadData || r.result == InflateDataRanOut)
              << r.result;
        }
      }
    }
}

// Long requests decode straight into the destination once its first 32 KB
// are there, and go back to the window near the destination's end: requests
// that end just before, at and after those points, and streams that end
// inside them, give the bytes the sink gets.
TEST(Inflate, RequestsOfEveryKindOfEndGiveTheSameBytesIntoADestinationAsThroughASink) {
  Bytes data = TextLike(300000, 21);
  Bytes picture = PictureLike(200000, 22);
  data.insert(data.end(), picture.begin(), picture.end());
  const auto size = static_cast<std::uint32_t>(data.size());
  const Bytes stream = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  const std::uint32_t window = 32768, least = 2 * window;
  const std::uint32_t requests[][2] = {{0, size},
                                       {0, size - 1},
                                       {0, size + 1},
                                       {0, size + 5000},
                                       {1, size},
                                       {0, window + least - 1},
                                       {0, window + least},
                                       {0, window + least + 1},
                                       {0, 2 * window + least},
                                       {100000, 300000},
                                       {window, least + window},
                                       {size - least - window, size},
                                       {0, 3 * window + 258 + 64 + 7}};
  for (auto [target, count] : requests) {
    SCOPED_TRACE(std::to_string(target) + " " + std::to_string(count));
    InflateResult direct = InflateBytes(stream, target, count);
    InflateResult sunk = InflateBytes(stream, target, count, nullptr, UINT32_MAX - 2, 8, true);
    EXPECT_EQ(direct.result, InflateDone);
    EXPECT_EQ(direct.out, Slice(data, target, count));
    EXPECT_EQ(sunk.out, direct.out);
  }  // A checkpoint past the target: the bytes from the checkpoint on come first.
  Checkpoint late{};
  late.outputBase = 100000;
  InflateResult direct = InflateBytes(stream, 0, size, &late);
  InflateResult sunk = InflateBytes(stream, 0, size, &late, UINT32_MAX - 2, 8, true);
  EXPECT_EQ(direct.result, sunk.result);
  EXPECT_EQ(direct.out, sunk.out);
  EXPECT_EQ(direct.out, Slice(data, 0, size - late.outputBase));
}

// The input is read ahead in large blocks, but a member's reading stops where
// 4 KB steps past its compressed size would have: a stream cut short in its
// member meets the same bytes as a file that ends at that step.
TEST(Inflate, ReadingStopsAtTheFirstFourKilobyteStepPastTheCompressedSize) {
  Bytes data = RandomBytes(30000, 23);
  Bytes text = TextLike(400000, 23);
  data.insert(data.end(), text.begin(), text.end());
  const Bytes stream = ZlibDeflate(data, 9, Z_DEFAULT_STRATEGY);
  const auto size = static_cast<std::uint32_t>(data.size());
  // The last two cuts stop reading one and two steps before the stream's end,
  // which reading further would reach.
  const auto steps = static_cast<std::uint32_t>((stream.size() - 1) / 4096);
  ASSERT_GT(steps, 20u);
  for (std::uint32_t cut :
       {4094u, 4095u, 20000u, 40957u, 40958u, 70000u, 4096 * (steps - 1) - 2, 4096 * (steps - 2) - 2}) {
    SCOPED_TRACE(cut);
    const std::uint32_t stop = 4096 * ((cut + 2) / 4096 + 1);
    InflateResult limited = InflateBytes(stream, 0, size, nullptr, cut);
    InflateResult ended = InflateBytes(Bytes(stream.begin(), stream.begin() + stop), 0, size);
    EXPECT_EQ(limited.result, InflateDataRanOut);
    EXPECT_EQ(limited.result, ended.result);
    EXPECT_EQ(limited.out, ended.out);
    EXPECT_EQ(limited.out, Slice(data, 0, limited.out.size()));
  }
}

// A distance code whose every code is longer than the first level is decoded
// by the careful loop alone; one with short codes by the fast loop too.
TEST(Inflate, DistanceCodesLongerThanTheFirstLevelDecodeAsShortOnes) {
  const std::uint32_t x = 'x', y = 'y';
  std::vector<std::uint32_t> symbols = {x, y, x, 257, 2};
  std::string expected = "xyxxyx";
  for (int i = 0; i < 60; ++i) {
    symbols.insert(symbols.end(), {y, 257, 2});
    expected += 'y';
    for (int k = 0; k < 3; ++k) expected += expected[expected.size() - 3];
  }
  symbols.push_back(256);
  const auto literals = Lengths(258, {{x, 2}, {y, 2}, {256, 2}, {257, 2}});
  for (std::uint8_t length : {1, 8, 9, 15}) {
    SCOPED_TRACE(length);
    InflateResult r = InflateBytes(DynamicStream(literals, Lengths(3, {{2, length}}), symbols), 0, 1000);
    EXPECT_EQ(r.result, InflateDone);
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), expected);
  }
}

TEST(Inflate, StartsFromTheCheckpointBitsAndInputOffset) {
  // "ab" as a fixed block whose first 11 bits sit in the checkpoint's bit
  // buffer; the input resumes at the stream's second byte.
  Bytes stream = FixedBlockBits({Literal('a'), Literal('b'), EndOfBlock});
  Bytes junk = {0xDE, 0xAD};
  Bytes file = junk;
  file.insert(file.end(), stream.begin() + 1, stream.end());
  Checkpoint c{};
  c.inputOffset = 2;
  c.bitBuffer = stream[0];
  c.bitCount = 8;
  InflateResult r = InflateBytes(file, 0, 10, &c);
  EXPECT_EQ(r.result, InflateDone);
  EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "ab");
}

}  // namespace

namespace {

// The one failure that ends the run: the archive file cannot be positioned.
TEST(InflateDeathTest, AFailedSeekEndsTheRunWithARunTimeError) {
  std::uint8_t out[4];
  InflateRequest request{0, 4, out, 0};
  EXPECT_EXIT(Inflate(-1, 0, 100, MethodDeflated, nullptr, request), ::testing::ExitedWithCode(DosInvalidHandle),
              "Runtime error 6");
}

}  // namespace
