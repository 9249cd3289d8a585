#include "archive/inflate.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/cpu_features.h"

namespace {

// The input is read ahead in large blocks (each read call costs), but never
// past the point where reading in 4 KB steps would have stopped: the first
// step, counted from the first byte read, that passes the compressed size + 2.
// A damaged stream that runs on past its member thus meets the same bytes and
// ends with the same result.
constexpr std::uint32_t InputBufferSize = 65536;
constexpr std::uint32_t InputStep = 4096;
constexpr std::uint32_t MaxMatch = 258;
// First-level table widths: wide enough that nearly every literal/length and
// distance decodes in one lookup, small enough to stay in the first-level cache.
constexpr std::uint32_t LiteralRootBits = 11;
constexpr std::uint32_t DistanceRootBits = 8;

// The 32 KB window is kept in a longer linear buffer: the window's history
// always lies just before the output position, so a match never wraps, and a
// copy may run a few bytes past its end into space not yet decoded. Every
// 32 KB of output (when the window would have wrapped) the window goes to the
// output stage; every few windows the last 32 KB slide back to the start.
constexpr std::uint32_t BufferWindows = 6;
constexpr std::uint32_t CopySlack = 64;  // the widest step past a match's end, and more
constexpr std::uint32_t BufferSize = InflateWindowSize * (BufferWindows + 1) + MaxMatch + CopySlack;

// Table entries. A table is one allocation of these: the first level, then the
// sub-tables its entries link to for the codes longer than the first level.
enum : std::uint8_t {
  OpLiteral = 0x00,  // value: the byte (or the code-length symbol)
  OpBase = 0x10,     // | the code's own bits; value: length or distance base
  OpEnd = 0x20,      // end of block
  OpInvalid = 0x40,  // no code, or a symbol that must not appear
  OpLink = 0x80,     // | sub-table width; value: the sub-table's offset from the first level
};

struct TableEntry {
  // The whole code length (0 for invalid entries); for a length or distance
  // base, the code and its extra bits together, so that the fast loop drops
  // both with one shift. It comes first: the fast loop reads an entry as one
  // word and shifts by its low byte.
  std::uint8_t bits;
  std::uint8_t op;
  std::uint16_t value;
};

// The bits of the code itself, without a base's extra bits.
inline std::uint32_t CodeBits(TableEntry e) { return e.op & OpBase ? e.op & 0x0Fu : e.bits; }
// A base's extra bits.
inline std::uint32_t ExtraBits(TableEntry e) { return e.bits - CodeBits(e); }

struct TableLevel {
  TableLevel* previous;
  std::uint32_t count;
  TableEntry* Entries() { return reinterpret_cast<TableEntry*>(this + 1); }
};

struct DecodeTable {
  TableLevel* chain;  // newest level first; releases in one pass
  const TableEntry* root;
  const TableEntry* sub;
  std::uint32_t rootBits;
  // The first level's true width: at least the width asked for, the entries
  // of a narrower code repeated, so that the fast loop can mask with a constant.
  std::uint32_t tableBits;
};

enum class SymbolKind { LiteralLength, Distance, CodeLength };

enum class BuildResult { Complete, Incomplete, Invalid, NoMemory };

constexpr std::uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                            33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                            1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

TableEntry SymbolEntry(SymbolKind kind, std::uint32_t symbol, std::uint32_t length) {
  auto bits = static_cast<std::uint8_t>(length);
  switch (kind) {
    case SymbolKind::LiteralLength:
      if (symbol < 256) return {bits, OpLiteral, static_cast<std::uint16_t>(symbol)};
      if (symbol == 256) return {bits, OpEnd, 0};
      if (symbol < 286)
        return {static_cast<std::uint8_t>(bits + LengthExtra[symbol - 257]), static_cast<std::uint8_t>(OpBase | length),
                LengthBase[symbol - 257]};
      return {0, OpInvalid, 0};  // 286 and 287 take part in the code but never decode
    case SymbolKind::Distance:
      if (symbol < 30)
        return {static_cast<std::uint8_t>(bits + DistanceExtra[symbol]), static_cast<std::uint8_t>(OpBase | length),
                DistanceBase[symbol]};
      return {0, OpInvalid, 0};  // 30 and 31 likewise
    case SymbolKind::CodeLength: break;
  }
  return {bits, OpLiteral, static_cast<std::uint16_t>(symbol)};
}

// The entries start invalid unless every one will be written (a complete code).
TableLevel* NewLevel(DecodeTable& table, std::uint32_t count, bool filled) {
  void* memory = std::malloc(sizeof(TableLevel) + count * sizeof(TableEntry));
  if (!memory) return nullptr;
  auto* level = static_cast<TableLevel*>(memory);
  level->previous = table.chain;
  level->count = count;
  table.chain = level;
  TableEntry* entries = level->Entries();
  if (!filled)
    for (std::uint32_t i = 0; i < count; ++i) entries[i] = {0, OpInvalid, 0};
  return level;
}

void ReleaseTable(DecodeTable& table) {
  while (table.chain) {
    TableLevel* previous = table.chain->previous;
    std::free(table.chain);
    table.chain = previous;
  }
}

// The low length bits of code (length 1 to 16) in reverse order.
std::uint32_t ReverseBits(std::uint32_t code, std::uint32_t length) {
  code = (code & 0x5555) << 1 | (code >> 1 & 0x5555);
  code = (code & 0x3333) << 2 | (code >> 2 & 0x3333);
  code = (code & 0x0F0F) << 4 | (code >> 4 & 0x0F0F);
  code = (code & 0x00FF) << 8 | (code >> 8 & 0x00FF);
  return code >> (16 - length);
}

// Builds the canonical Huffman decoding table for the code lengths. The first
// level is requestedBits wide, raised to the shortest code present and lowered
// to the longest; longer codes go through one sub-table per first-level prefix,
// as wide as the longest code under that prefix needs. Entries that no code
// reaches stay invalid.
BuildResult BuildTable(const std::uint8_t* lengths, std::uint32_t symbols, SymbolKind kind, std::uint32_t requestedBits,
                       DecodeTable& table) {
  table = {};
  std::uint32_t count[17] = {};
  for (std::uint32_t s = 0; s < symbols; ++s) {
    if (lengths[s] > 16) return BuildResult::Invalid;
    ++count[lengths[s]];
  }
  std::int32_t left = 1;
  std::uint32_t shortest = 0, longest = 0;
  for (std::uint32_t len = 1; len <= 16; ++len) {
    left = left * 2 - static_cast<std::int32_t>(count[len]);
    if (left < 0) return BuildResult::Invalid;
    if (count[len]) {
      if (!shortest) shortest = len;
      longest = len;
    }
  }
  std::uint32_t rootBits = requestedBits;
  if (rootBits < shortest) rootBits = shortest;
  if (rootBits > longest) rootBits = longest;  // 0 for a set with no codes: an empty table

  // Canonical codes in order of (length, symbol).
  std::uint32_t nextCode[17] = {};
  for (std::uint32_t len = 2; len <= 16; ++len) nextCode[len] = (nextCode[len - 1] + count[len - 1]) << 1;
  std::uint16_t sorted[320];
  std::uint32_t offsets[17] = {};
  for (std::uint32_t len = 1, at = 0; len <= 16; ++len) {
    offsets[len] = at;
    at += count[len];
  }
  {
    std::uint32_t fill[17];
    std::memcpy(fill, offsets, sizeof fill);
    for (std::uint32_t s = 0; s < symbols; ++s)
      if (lengths[s]) sorted[fill[lengths[s]]++] = static_cast<std::uint16_t>(s);
  }
  std::uint32_t coded = symbols - count[0];

  // The codes longer than the first level, grouped by their first rootBits bits
  // (canonical codes sharing a prefix are consecutive in the sorted order).
  std::uint32_t codes[320];
  {
    std::uint32_t code[17];
    std::memcpy(code, nextCode, sizeof code);
    for (std::uint32_t i = 0; i < coded; ++i) codes[i] = code[lengths[sorted[i]]]++;
  }
  std::uint32_t subTotal = 0;
  std::uint32_t firstLong = rootBits < 16 ? offsets[rootBits + 1] : coded;
  for (std::uint32_t i = firstLong; i < coded;) {
    std::uint32_t len = lengths[sorted[i]];
    std::uint32_t prefix = codes[i] >> (len - rootBits);
    std::uint32_t j = i;
    std::uint32_t widest = 0;
    while (j < coded) {
      std::uint32_t lj = lengths[sorted[j]];
      if (codes[j] >> (lj - rootBits) != prefix) break;
      widest = lj - rootBits;
      ++j;
    }
    subTotal += 1u << widest;
    i = j;
  }
  // The sub-tables follow the first level in the same block, and a link's
  // value counts from the first level's start: the fast loop then needs one
  // table pointer, and a link's own length says how many bits it used.
  const std::uint32_t tableBits = rootBits > requestedBits ? rootBits : requestedBits;
  const std::uint32_t rootSize = 1u << tableBits;
  TableLevel* level = NewLevel(table, rootSize + subTotal, left == 0);
  if (!level) return BuildResult::NoMemory;
  TableEntry* root = level->Entries();
  TableEntry* sub = root + rootSize;
  table.root = root;
  table.sub = root;
  table.rootBits = rootBits;
  table.tableBits = tableBits;

  // The codes up to the first level, shortest first: each length's codes go
  // into a table as wide as that length, which is then doubled for the next
  // length (in bulk, not entry by entry).
  if (firstLong) {
    std::uint32_t len = lengths[sorted[0]];
    if (left == 0)
      for (std::uint32_t index = 0; index < (1u << len); ++index) root[index] = {0, OpInvalid, 0};
    for (std::uint32_t i = 0;; ++len) {
      for (; i < firstLong && lengths[sorted[i]] == len; ++i)
        root[ReverseBits(codes[i], len)] = SymbolEntry(kind, sorted[i], len);
      if (len == tableBits) break;
      std::memcpy(root + (1u << len), root, (std::size_t{1} << len) * sizeof(TableEntry));
    }
  }
  std::uint32_t subAt = 0;
  for (std::uint32_t i = firstLong; i < coded;) {
    std::uint32_t len = lengths[sorted[i]];
    std::uint32_t prefix = codes[i] >> (len - rootBits);
    std::uint32_t j = i;
    std::uint32_t widest = 0;
    while (j < coded && codes[j] >> (lengths[sorted[j]] - rootBits) == prefix) {
      widest = lengths[sorted[j]] - rootBits;
      ++j;
    }
    root[ReverseBits(prefix, rootBits)] = {static_cast<std::uint8_t>(rootBits),
                                           static_cast<std::uint8_t>(OpLink | widest),
                                           static_cast<std::uint16_t>(rootSize + subAt)};
    for (std::uint32_t k = i; k < j; ++k) {
      std::uint32_t lk = lengths[sorted[k]];
      std::uint32_t tailBits = lk - rootBits;
      std::uint32_t tail = ReverseBits(codes[k] & ((1u << tailBits) - 1), tailBits);
      TableEntry entry = SymbolEntry(kind, sorted[k], lk);
      for (std::uint32_t index = tail; index < (1u << widest); index += 1u << tailBits) sub[subAt + index] = entry;
    }
    subAt += 1u << widest;
    i = j;
  }
  return left > 0 && coded ? BuildResult::Incomplete : BuildResult::Complete;
}

// The one decoder state.
struct Decoder {
  DosHandle file;
  std::uint8_t* window;  // BufferSize bytes
  // Where the bytes go: the window, or in direct mode the destination itself.
  std::uint8_t* buffer;
  std::uint32_t position;  // where the next byte goes; at least 32 KB of history lie before it
  std::uint32_t flushAt;   // where the window is full; window byte 0 is at flushAt - 32 KB
  // Direct mode: flushAt is where the destination's end draws near, and
  // directFrom the output position of its first window; windows are not
  // passed on, but counted from there as if they were.
  bool direct;
  std::uint64_t directFrom;
  std::uint8_t input[InputBufferSize];
  std::uint32_t inputNext, inputEnd;
  std::uint64_t inputCount;
  std::uint64_t inputStop;  // the input count where reading ends
  bool exhausted;
  std::uint64_t bitBuffer;  // bits above bitCount are always zero
  std::uint32_t bitCount;
  // Output request.
  std::uint64_t outputBase;  // output position of window byte 0
  std::uint64_t target, end;
  std::uint8_t* destination;
  std::uint32_t delivered;
  InflateSink sink;  // takes the bytes instead of destination when set
  void* sinkContext;
};

Decoder State;

bool FillInput() {
  if (State.exhausted) return false;
  if (State.inputCount >= State.inputStop) {
    State.exhausted = true;
    return false;
  }
  const std::uint64_t left = State.inputStop - State.inputCount;
  const auto want = static_cast<std::uint32_t>(left < InputBufferSize ? left : InputBufferSize);
  std::uint32_t got = 0;
  std::int32_t error = DosRead(State.file, State.input, want, &got);
  State.inputCount += got;
  State.inputNext = 0;
  State.inputEnd = error ? 0 : got;
  if (State.inputEnd == 0) State.exhausted = true;
  return !State.exhausted;
}

// Past the end of the input the bits read as zeros; the exhausted flag says so.
void NeedBits(std::uint32_t n) {
  while (State.bitCount < n) {
    std::uint32_t byte = 0;
    if (State.inputNext < State.inputEnd || FillInput()) byte = State.input[State.inputNext++];
    State.bitBuffer |= std::uint64_t{byte} << State.bitCount;
    State.bitCount += 8;
  }
}

std::uint32_t TakeBits(std::uint32_t n) {
  NeedBits(n);
  auto value = static_cast<std::uint32_t>(State.bitBuffer & ((std::uint64_t{1} << n) - 1));
  State.bitBuffer >>= n;
  State.bitCount -= n;
  return value;
}

// Hands the first n bytes of the window to the request; true when it is complete.
bool OutputStage(std::uint32_t n) {
  std::uint64_t from = State.outputBase, to = from + n;
  if (to <= State.target) {
    State.outputBase = to;
    return false;
  }
  std::uint64_t first = from > State.target ? from : State.target;
  bool complete = to > State.end;
  std::uint64_t last = complete ? State.end : to;
  if (last > first) {
    const std::uint8_t* window = State.buffer + State.flushAt - InflateWindowSize;
    const auto size = static_cast<std::uint32_t>(last - first);
    if (State.sink) {
      if (!State.sink(State.sinkContext, window + (first - from), size)) complete = true;
    } else {
      std::memcpy(State.destination + State.delivered, window + (first - from), size);
    }
    State.delivered += size;
  }
  State.outputBase = last;
  return complete;
}

// The bytes of the window decoded so far (its "window position").
std::uint32_t WindowFill() { return State.position - (State.flushAt - InflateWindowSize); }

// Direct mode starts once the last 32 KB all lie in the destination and a
// good stretch of it is still to come.
constexpr std::uint32_t DirectLeast = 2 * InflateWindowSize;

// The window has just been passed on: decode straight into the destination,
// after the bytes already decoded past the window's end.
void EnterDirect() {
  const std::uint32_t fill = WindowFill();
  std::memcpy(State.destination + State.delivered, State.buffer + State.flushAt - InflateWindowSize, fill);
  State.direct = true;
  State.directFrom = State.outputBase;
  State.buffer = State.destination;
  State.position = State.delivered + fill;
  State.flushAt = static_cast<std::uint32_t>(State.end - State.target) - (MaxMatch + CopySlack);
}

// The output position where direct mode's current window starts.
std::uint64_t DirectWindowStart() {
  const std::uint64_t reached = State.target + State.position;
  return State.directFrom + (reached - State.directFrom) / InflateWindowSize * InflateWindowSize;
}

// Near the destination's end: back to the window, which takes the history
// and the current window's bytes so far, so that the windows fall where they
// would have.
void LeaveDirect() {
  const std::uint64_t windowStart = DirectWindowStart();
  const auto fill = static_cast<std::uint32_t>(State.target + State.position - windowStart);
  State.delivered = static_cast<std::uint32_t>(windowStart - State.target);
  std::memcpy(State.window, State.destination + State.delivered - InflateWindowSize, InflateWindowSize + fill);
  State.direct = false;
  State.buffer = State.window;
  State.outputBase = windowStart;
  State.position = InflateWindowSize + fill;
  State.flushAt = 2 * InflateWindowSize;
}

// Direct mode ends with the decoding: the windows counted as passed on, or
// at the stream's end all bytes, are delivered.
void EndDirect(bool streamEnded) {
  State.delivered =
      static_cast<std::uint32_t>((streamEnded ? State.target + State.position : DirectWindowStart()) - State.target);
  State.direct = false;
}

// The window is full (the position reached flushAt, or a match ran past it):
// pass it on; when the buffer has no room for another window, slide the last
// 32 KB and what follows them back to the start.
// In direct mode the destination's end draws near instead: back to the window.
bool WindowFull() {
  if (State.direct) {
    LeaveDirect();
    return false;
  }
  bool complete = OutputStage(InflateWindowSize);
  State.flushAt += InflateWindowSize;
  // (A checkpoint past the target leaves the destination's bytes shifted
  // from their output positions: no direct mode then.)
  if (!complete && !State.sink && State.outputBase >= State.target + InflateWindowSize &&
      State.delivered == State.outputBase - State.target && State.end - State.outputBase >= DirectLeast) {
    EnterDirect();
    return false;
  }
  if (State.flushAt + MaxMatch + CopySlack > BufferSize) {
    std::uint32_t keepFrom = State.flushAt - 2 * InflateWindowSize;
    std::memmove(State.buffer, State.buffer + keepFrom, State.position - keepFrom);
    State.position -= keepFrom;
    State.flushAt -= keepFrom;
  }
  return complete;
}

// The fast loop reads an entry as one word: bits in the low byte, op in the
// next, value in the high half.
inline std::uint32_t EntryWord(const TableEntry* table, std::uint64_t index) {
  const TableEntry& e = table[index];
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t word;
    std::memcpy(&word, &e, sizeof word);
    return word;
  } else {
    return e.bits | std::uint32_t{e.op} << 8 | std::uint32_t{e.value} << 16;
  }
}

constexpr std::uint32_t WordLink = std::uint32_t{OpLink} << 8;
constexpr std::uint32_t WordBase = std::uint32_t{OpBase} << 8;
constexpr std::uint32_t WordOp = 0xFF00;

// The fast loop's entry for the next code: from the root table, or through
// its link from the sub-table. Needs the code's bits (at most 15) in bits.
[[gnu::always_inline]] inline std::uint32_t LookUp(const TableEntry* root, std::uint64_t mask, std::uint64_t bits) {
  std::uint32_t e = EntryWord(root, bits & mask);
  if (e & WordLink)
    e = EntryWord(root, (e >> 16) + ((bits >> static_cast<std::uint8_t>(e)) & ((1u << (e >> 8 & 0x0F)) - 1)));
  return e;
}

// A length or distance from its base entry and the bits the entry was looked
// up with (the code's bits, then the extra bits).
[[gnu::always_inline]] inline std::uint32_t BaseValue(std::uint32_t e, std::uint64_t bits) {
  const std::uint64_t both = bits & ((std::uint64_t{1} << static_cast<std::uint8_t>(e)) - 1);
  return (e >> 16) + static_cast<std::uint32_t>(both >> (e >> 8 & 0x0F));
}

inline void CopyWord(std::uint8_t* out, const std::uint8_t* from) {
  std::uint64_t v;
  std::memcpy(&v, from, 8);
  std::memcpy(out, &v, 8);
}

// Copies len bytes from distance back (distance <= 32 KB <= the position).
// Steps of eight bytes may write up to 31 bytes past the end, where nothing
// has been decoded yet.
inline void CopyMatch(std::uint8_t* out, std::uint32_t distance, std::uint32_t len) {
  const std::uint8_t* from = out - distance;
  std::uint8_t* const end = out + len;
  if (distance >= 8) {
    // Most matches are short: 32 bytes without a test, then the rest. Word
    // steps keep a load from straddling wider earlier stores, which would stall.
    CopyWord(out, from);
    CopyWord(out + 8, from + 8);
    CopyWord(out + 16, from + 16);
    CopyWord(out + 24, from + 24);
    out += 32;
    from += 32;
    while (out < end) {
      CopyWord(out, from);
      from += 8;
      out += 8;
    }
    return;
  }
  // A short period (below eight). The first eight bytes are built in a
  // register from the period's bytes; a period dividing eight then repeats
  // that word.
  std::uint64_t v = 0;
  if (distance == 1) {
    v = *from * 0x0101010101010101ull;
  } else if (distance == 2) {
    std::uint16_t pair;
    std::memcpy(&pair, from, 2);
    v = pair * 0x0001000100010001ull;
  } else if (distance == 4) {
    std::uint32_t quad;
    std::memcpy(&quad, from, 4);
    v = quad * 0x0000000100000001ull;
  } else {
    // Periods 3, 5, 6 and 7: the period's bytes, repeated by shifts (the word
    // read runs into bytes not yet final, which the mask drops).
    std::memcpy(&v, from, 8);
    v &= ~std::uint64_t{0} >> (64 - 8 * distance);
    v |= v << (8 * distance);
    if (distance == 3) v |= v << 48;
  }
  if ((distance & (distance - 1)) == 0) {
    do {
      std::memcpy(out, &v, 8);
      out += 8;
    } while (out < end);
    return;
  }
  // Otherwise, after the first eight bytes, the pattern repeats at a
  // distance of whole periods of at least eight.
  std::memcpy(out, &v, 8);
  out += 8;
  if (out >= end) return;
  // The smallest multiple of the period from eight on, without a division.
  constexpr std::uint8_t WholePeriods[8] = {0, 8, 8, 9, 8, 10, 12, 14};
  from = out - WholePeriods[distance];
  // Each step reads only bytes that are already final.
  do {
    CopyWord(out, from);
    from += 8;
    out += 8;
  } while (out < end);
}

// Result of a block: negative error, 0 block done, 1 request complete.
constexpr std::int32_t BlockDone = 0;
constexpr std::int32_t RequestComplete = 1;

// Copies a match; a window that fills up on the way is passed on.
std::int32_t CopyAndFlush(std::uint32_t distance, std::uint32_t len) {
  CopyMatch(State.buffer + State.position, distance, len);
  State.position += len;
  if (State.position >= State.flushAt && WindowFull()) return RequestComplete;
  return BlockDone;
}

// The fast loop's state, taken from and handed back to the decoder state.
struct FastRun {
  std::uint64_t bits;
  std::uint32_t bitCount;
  const std::uint8_t* in;
  std::uint8_t* out;
};

// A round of the fast loop refills at most twice, each reading eight bytes
// at most seven bytes on: it runs while sixteen input bytes are left.
constexpr std::uint32_t FastInputLeast = 16;

// The fast loop stopped for input or window, not for the block's end or an error.
constexpr std::int32_t FastStopped = RequestComplete + 1;

// Refilled without a test. The bits above bitCount are the stream's next
// bits (from the bytes not yet counted as taken), so or-ing the same bytes in
// again changes nothing; they are cleared when the loop hands the buffer
// back. Afterwards at least 56 bits are counted.
[[gnu::always_inline]] inline void Refill(std::uint64_t& bits, std::uint32_t& bitCount, const std::uint8_t*& in) {
  std::uint64_t v;
  std::memcpy(&v, in, 8);
  bits |= v << bitCount;
  in += (63 - bitCount) >> 3;
  bitCount |= 56;
}

[[gnu::always_inline]] inline void Drop(std::uint64_t& bits, std::uint32_t& bitCount, std::uint32_t e) {
  bits >>= static_cast<std::uint8_t>(e);
  bitCount -= static_cast<std::uint8_t>(e);
}

struct FastTables {
  const TableEntry* literalRoot;
  const TableEntry* distanceRoot;
};
constexpr std::uint64_t LiteralMask = (1u << LiteralRootBits) - 1;
constexpr std::uint64_t DistanceMask = (1u << DistanceRootBits) - 1;

// Decodes while sixteen input bytes are left to read (so a refill needs no
// test) and the window is not full (so a longest match and its copy's slack
// fit, and nothing wraps).
[[gnu::always_inline]] inline std::int32_t FastLoop(FastRun& run, const std::uint8_t* inLast,
                                                    const std::uint8_t* outStop, FastTables t) {
  std::uint64_t bits = run.bits;
  std::uint32_t bitCount = run.bitCount;
  const std::uint8_t* in = run.in;
  std::uint8_t* out = run.out;
  std::int32_t result = FastStopped;
  Refill(bits, bitCount, in);
  std::uint32_t e = LookUp(t.literalRoot, LiteralMask, bits);
  // Each round starts with at least 35 bits counted (a length code, its
  // extra bits and a distance code) and e already looked up, so the lookup's
  // latency overlaps the previous round's work. Refills come after the
  // lookups they could delay; a refill leaves the counted bits as they are.
  do {
    std::uint64_t saved = bits;
    Drop(bits, bitCount, e);
    if (!(e & WordOp)) {
      Refill(bits, bitCount, in);
      *out++ = static_cast<std::uint8_t>(e >> 16);
      e = LookUp(t.literalRoot, LiteralMask, bits);
      if (!(e & WordOp)) {
        Drop(bits, bitCount, e);
        *out++ = static_cast<std::uint8_t>(e >> 16);
        e = LookUp(t.literalRoot, LiteralMask, bits);
        if (!(e & WordOp)) {
          Drop(bits, bitCount, e);
          *out++ = static_cast<std::uint8_t>(e >> 16);
          e = LookUp(t.literalRoot, LiteralMask, bits);
          Refill(bits, bitCount, in);
        }
      }
      continue;
    }
    if (!(e & WordBase)) {
      result = (e & WordOp) == std::uint32_t{OpEnd} << 8 ? BlockDone : InflateBadData;
      break;
    }
    // The extra bits follow the code; the entry's length covers both.
    const std::uint32_t len = BaseValue(e, saved);
    const std::uint32_t d = LookUp(t.distanceRoot, DistanceMask, bits);
    if (!(d & WordBase)) {
      result = InflateBadData;
      break;
    }
    Refill(bits, bitCount, in);
    saved = bits;
    Drop(bits, bitCount, d);
    const std::uint32_t distance = BaseValue(d, saved);
    e = LookUp(t.literalRoot, LiteralMask, bits);
    Refill(bits, bitCount, in);
    CopyMatch(out, distance, len);
    out += len;
  } while (in <= inLast && out < outStop);
  run.bits = bits & ((std::uint64_t{1} << bitCount) - 1);
  run.bitCount = bitCount;
  run.in = in;
  run.out = out;
  return result;
}

std::int32_t FastLoopPlain(FastRun& run, const std::uint8_t* inLast, const std::uint8_t* outStop, FastTables t) {
  return FastLoop(run, inLast, outStop, t);
}

#if defined(VYR_X86)
// The same loop with BMI2's shifts and masks, which need no count register.
[[gnu::target("bmi2")]] std::int32_t FastLoopBmi2(FastRun& run, const std::uint8_t* inLast, const std::uint8_t* outStop,
                                                  FastTables t) {
  return FastLoop(run, inLast, outStop, t);
}

using FastLoopFunction = std::int32_t (*)(FastRun&, const std::uint8_t*, const std::uint8_t*, FastTables);
FastLoopFunction FastLoopForCpu() { return Cpu.bmi2 ? FastLoopBmi2 : FastLoopPlain; }
#else
auto FastLoopForCpu() { return FastLoopPlain; }
#endif

TableEntry DecodeSymbol(const DecodeTable& table) {
  NeedBits(table.rootBits);
  TableEntry e = table.root[State.bitBuffer & ((1u << table.rootBits) - 1)];
  if (e.op & OpLink) {
    std::uint32_t width = e.op & 0x0F;
    NeedBits(table.rootBits + width);
    e = table.sub[e.value + ((State.bitBuffer >> table.rootBits) & ((1u << width) - 1))];
  }
  const std::uint32_t code = CodeBits(e);
  State.bitBuffer >>= code;
  State.bitCount -= code;
  return e;
}

std::int32_t DecodeCodes(const DecodeTable& literals, const DecodeTable& distances) {
  const FastTables tables{literals.root, distances.root};
  // A first level wider than asked for (a distance code whose every code is
  // longer) leaves all to the careful loop below.
  const bool fast = literals.tableBits == LiteralRootBits && distances.tableBits == DistanceRootBits;
  for (;;) {
    if (fast && State.inputEnd - State.inputNext >= FastInputLeast && State.position < State.flushAt) {
      std::uint8_t* const window = State.buffer;
      FastRun run{State.bitBuffer, State.bitCount, State.input + State.inputNext, window + State.position};
      const std::int32_t result =
          FastLoopForCpu()(run, State.input + State.inputEnd - FastInputLeast, window + State.flushAt, tables);
      State.bitBuffer = run.bits;
      State.bitCount = run.bitCount;
      State.inputNext = static_cast<std::uint32_t>(run.in - State.input);
      State.position = static_cast<std::uint32_t>(run.out - window);
      if (result != FastStopped) return result;
      if (State.position >= State.flushAt && WindowFull()) return RequestComplete;
      continue;
    }

    // One symbol at a time, near the end of the input buffer or of the window.
    if (State.exhausted) return InflateDataRanOut;
    TableEntry e = DecodeSymbol(literals);
    if (e.op == OpLiteral) {
      State.buffer[State.position++] = static_cast<std::uint8_t>(e.value);
      if (State.position >= State.flushAt && WindowFull()) return RequestComplete;
      continue;
    }
    if (e.op == OpEnd) return BlockDone;
    if (!(e.op & OpBase)) return InflateBadData;
    std::uint32_t len = e.value + TakeBits(ExtraBits(e));
    TableEntry d = DecodeSymbol(distances);
    if (!(d.op & OpBase)) return InflateBadData;
    std::uint32_t distance = d.value + TakeBits(ExtraBits(d));
    if (CopyAndFlush(distance, len) == RequestComplete) return RequestComplete;
  }
}

std::int32_t StoredBlock() {
  State.bitBuffer >>= State.bitCount & 7;
  State.bitCount &= ~7u;
  std::uint32_t len = TakeBits(16);
  std::uint32_t check = TakeBits(16);
  if (len != (~check & 0xFFFF)) return InflateBadData;
  while (len) {
    if (State.exhausted) return InflateDataRanOut;
    std::uint32_t room = State.flushAt - State.position;
    std::uint8_t* out = State.buffer + State.position;
    std::uint32_t n = 1;
    if (State.bitCount >= 8) {
      *out = static_cast<std::uint8_t>(TakeBits(8));
    } else if (State.inputNext < State.inputEnd) {
      n = State.inputEnd - State.inputNext;
      if (n > len) n = len;
      if (n > room) n = room;
      std::memcpy(out, State.input + State.inputNext, n);
      State.inputNext += n;
    } else {
      *out = static_cast<std::uint8_t>(TakeBits(8));
    }
    State.position += n;
    len -= n;
    if (State.position >= State.flushAt && WindowFull()) return RequestComplete;
  }
  return BlockDone;
}

std::int32_t FixedBlock() {
  std::uint8_t lengths[288 + 30];
  std::memset(lengths, 8, 144);
  std::memset(lengths + 144, 9, 112);
  std::memset(lengths + 256, 7, 24);
  std::memset(lengths + 280, 8, 8);
  std::memset(lengths + 288, 5, 30);
  DecodeTable literals, distances;
  if (BuildTable(lengths, 288, SymbolKind::LiteralLength, LiteralRootBits, literals) == BuildResult::NoMemory)
    return InflateBadData;
  if (BuildTable(lengths + 288, 30, SymbolKind::Distance, DistanceRootBits, distances) == BuildResult::NoMemory) {
    ReleaseTable(literals);
    return InflateBadData;
  }
  std::int32_t result = DecodeCodes(literals, distances);
  ReleaseTable(literals);
  ReleaseTable(distances);
  return result;
}

std::int32_t DynamicBlock() {
  std::uint32_t literalCount = TakeBits(5) + 257;
  std::uint32_t distanceCount = TakeBits(5) + 1;
  std::uint32_t codeLengthCount = TakeBits(4) + 4;
  std::uint8_t lengths[288 + 32] = {};
  for (std::uint32_t i = 0; i < codeLengthCount; ++i)
    lengths[CodeLengthOrder[i]] = static_cast<std::uint8_t>(TakeBits(3));
  DecodeTable codeLengths;
  if (BuildTable(lengths, 19, SymbolKind::CodeLength, 7, codeLengths) != BuildResult::Complete) {
    ReleaseTable(codeLengths);
    return InflateBadData;
  }
  std::uint32_t total = literalCount + distanceCount;
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i < total;) {
    TableEntry e = DecodeSymbol(codeLengths);
    if (e.op != OpLiteral) {
      ReleaseTable(codeLengths);
      return InflateBadData;
    }
    std::uint32_t symbol = e.value, repeat = 1, length = symbol;
    if (symbol == 16) {
      repeat = 3 + TakeBits(2);
      length = previous;
    } else if (symbol == 17) {
      repeat = 3 + TakeBits(3);
      length = 0;
    } else if (symbol == 18) {
      repeat = 11 + TakeBits(7);
      length = 0;
    }
    if (repeat > total - i) {
      ReleaseTable(codeLengths);
      return InflateBadData;
    }
    std::memset(lengths + i, static_cast<int>(length), repeat);
    i += repeat;
    previous = length;
  }
  ReleaseTable(codeLengths);

  DecodeTable literals, distances;
  BuildResult built = BuildTable(lengths, literalCount, SymbolKind::LiteralLength, LiteralRootBits, literals);
  if (built != BuildResult::Complete) {
    ReleaseTable(literals);
    return InflateBadData;
  }
  built = BuildTable(lengths + literalCount, distanceCount, SymbolKind::Distance, DistanceRootBits, distances);
  if (built == BuildResult::Invalid || built == BuildResult::NoMemory) {
    ReleaseTable(literals);
    ReleaseTable(distances);
    return InflateBadData;
  }
  std::int32_t result = DecodeCodes(literals, distances);
  ReleaseTable(literals);
  ReleaseTable(distances);
  return result;
}

// Places the checkpoint's window pieces; false when one lies outside the
// window or runs past the window data.
bool RestoreWindow(const Checkpoint& checkpoint) {
  std::uint32_t at = 0, size = checkpoint.windowDataSize;
  const std::uint8_t* data = checkpoint.windowData;
  while (at < size) {
    if (size - at < 4) return false;
    std::uint32_t offset = data[at] | data[at + 1] << 8;
    std::uint32_t len = data[at + 2] | data[at + 3] << 8;
    at += 4;
    if (size - at < len || offset + len > InflateWindowSize) return false;
    // Window byte w sits at flushAt - 32 KB + w: the bytes from the window
    // position on are the older ones, and come first in the buffer.
    for (std::uint32_t k = 0; k < len; ++k) {
      std::uint32_t w = offset + k;
      std::uint32_t linear = w >= checkpoint.windowPosition ? w - checkpoint.windowPosition
                                                            : w + InflateWindowSize - checkpoint.windowPosition;
      State.buffer[linear] = data[at + k];
    }
    at += len;
  }
  return true;
}

std::int32_t DecodeBlocks() {
  if (State.position >= State.flushAt && WindowFull()) return InflateDone;
  for (;;) {
    if (State.exhausted) return InflateDataRanOut;
    std::uint32_t last = TakeBits(1);
    std::int32_t result;
    switch (TakeBits(2)) {
      case 0: result = StoredBlock(); break;
      case 1: result = FixedBlock(); break;
      case 2: result = DynamicBlock(); break;
      default: result = InflateBadData; break;
    }
    if (result < 0) return result;
    if (result == RequestComplete) return InflateDone;
    if (last) break;
  }
  if (State.direct)
    EndDirect(true);
  else
    OutputStage(WindowFill());
  return InflateDone;
}

}  // namespace

std::int32_t Inflate(DosHandle file, std::uint32_t dataOffset, std::uint32_t compressedSize, std::int32_t method,
                     const Checkpoint* checkpoint, InflateRequest& request) {
  return InflateToSink(file, dataOffset, compressedSize, method, checkpoint, request, nullptr, nullptr);
}

std::int32_t InflateToSink(DosHandle file, std::uint32_t dataOffset, std::uint32_t compressedSize, std::int32_t method,
                           const Checkpoint* checkpoint, InflateRequest& request, InflateSink sink, void* context) {
  request.delivered = 0;
  if (method != MethodDeflated) return InflateBadMethod;
  const Checkpoint start{};
  const Checkpoint& from = checkpoint ? *checkpoint : start;
  State.window = static_cast<std::uint8_t*>(std::malloc(BufferSize));
  if (!State.window) return InflateNoMemory;
  State.buffer = State.window;
  State.direct = false;
  // The history is zeroed, so that a stream reaching back before its start
  // copies zeros.
  std::memset(State.buffer, 0, InflateWindowSize);
  std::int32_t result;
  if (from.windowPosition > InflateWindowSize || !RestoreWindow(from) || from.bitCount > 16) {
    result = InflateBadData;
  } else {
    if (std::int32_t error = DosSeek(file, dataOffset + from.inputOffset)) {
      std::free(State.window);
      DosRunTimeError(error);  // the one failure that ends the run
    }
    State.file = file;
    State.inputCount = from.inputOffset;
    const std::uint64_t limit = std::uint64_t{compressedSize} + 2;
    State.inputStop = from.inputOffset > limit
                          ? from.inputOffset
                          : from.inputOffset + InputStep * ((limit - from.inputOffset) / InputStep + 1);
    State.exhausted = false;
    State.inputNext = State.inputEnd = 0;
    State.bitBuffer = from.bitBuffer & ((1u << from.bitCount) - 1);
    State.bitCount = from.bitCount;
    State.position = InflateWindowSize;
    State.flushAt = 2 * InflateWindowSize - from.windowPosition;
    State.outputBase = from.outputBase;
    State.target = request.target;
    State.end = std::uint64_t{request.target} + request.count;
    State.destination = request.destination;
    State.delivered = 0;
    State.sink = sink;
    State.sinkContext = context;
    result = DecodeBlocks();
    if (State.direct) EndDirect(false);
    request.delivered = State.delivered;
  }
  std::free(State.window);
  State.window = State.buffer = nullptr;
  return result;
}
