/*
 * Turns a module held in memory into the bytes of an XM file. BuildXm first checks the whole
 * module against the format's limits, then writes the header, the patterns and the instruments in
 * file order; the Put helpers do no checks and depend on that first pass. Every failure goes
 * through Fail, which stores the reason and returns false, so a check can report and leave in one
 * statement. WriteXmFile adds the file output, and XmTuneSample is a separate step for callers to
 * run on a sample beforehand.
 */
#include "writers/xm_writer.h"

#include <cmath>
#include <cstdio>

#include "writers/byte_writer.h"

// Works in 1/128 semitones and splits the total into whole semitones and a remainder. 44100 Hz
// gives a total of 3684; 3684 / 128 = 28.78 rounds to 29, and the finetune is 3684 - 29 * 128 =
// -28. Rounding to the nearest semitone keeps the remainder within -64..64, inside a signed byte.
// sampleRate must be above 0 for the logarithm.
void XmTuneSample(XmSample& sample, double sampleRate) {
  long total = std::lround(12.0 * std::log2(sampleRate / 8363.0) * 128.0);
  long rel = std::lround(static_cast<double>(total) / 128.0);  // nearest semitone
  sample.relativeNote = static_cast<std::int8_t>(rel);
  sample.finetune = static_cast<std::int8_t>(total - rel * 128);
}

namespace {

bool Fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

bool CheckEnvelope(const XmEnvelope& env, const std::string& what, std::string& error) {
  int n = static_cast<int>(env.points.size());
  if (n > 12) return Fail(error, what + ": more than 12 envelope points");
  // An envelope without points is valid whatever its indices say, since EnvelopeType then writes 0
  // for it.
  if (n == 0) return true;
  if (env.points[0].tick != 0) return Fail(error, what + ": envelope does not start at tick 0");
  for (int i = 0; i < n; ++i) {
    if (env.points[i].value > 64) return Fail(error, what + ": envelope value above 64");
    if (i > 0 && env.points[i].tick <= env.points[i - 1].tick) return Fail(error, what + ": envelope ticks must rise");
  }
  if (env.sustain >= n || env.loopStart >= n || env.loopEnd >= n)
    return Fail(error, what + ": envelope point index out of range");
  // Both loop ends must be set or both left negative. Start and end may be the same point.
  if ((env.loopStart < 0) != (env.loopEnd < 0) || env.loopEnd < env.loopStart)
    return Fail(error, what + ": envelope loop needs a start and an end in order");
  return true;
}

void PutEnvelopePoints(ByteWriter& w, const XmEnvelope& env) {
  for (int i = 0; i < 12; ++i) {
    if (i < static_cast<int>(env.points.size())) {
      w.U16(env.points[i].tick);
      w.U16(env.points[i].value);
    } else {
      w.U32(0);
    }
  }
}

// Bit 0 switches the envelope on, bit 1 the sustain point, bit 2 the loop. With sustain 2 and no
// loop the result is 1 | 2 = 3.
std::uint8_t EnvelopeType(const XmEnvelope& env) {
  if (env.points.empty()) return 0;
  std::uint8_t t = 1;
  if (env.sustain >= 0) t |= 2;
  if (env.loopStart >= 0) t |= 4;
  return t;
}

// An unset index of -1 is stored as 0; the flags from EnvelopeType tell a reader that the 0 is not
// point 0.
std::uint8_t Index(int i) { return static_cast<std::uint8_t>(i < 0 ? 0 : i); }

// Each cell is packed as a mask byte with the top bit set, then just its nonzero fields. Note 49
// with instrument 1 becomes 83h, 49, 1, and an empty cell is a lone 80h. The largest pattern, 256
// rows of 32 channels at 6 bytes a cell, takes 49152 bytes and so fits the 16-bit size field.
void PutPattern(ByteWriter& w, const XmPattern& p, int channels) {
  ByteWriter data;
  std::size_t cellCount = static_cast<std::size_t>(p.rows) * channels;
  for (std::size_t i = 0; i < cellCount; ++i) {
    XmCell c = i < p.cells.size() ? p.cells[i] : XmCell{};
    std::uint8_t mask = 0x80;
    if (c.note) mask |= 1;
    if (c.instrument) mask |= 2;
    if (c.volume) mask |= 4;
    if (c.effect) mask |= 8;
    if (c.param) mask |= 16;
    data.U8(mask);
    if (c.note) data.U8(c.note);
    if (c.instrument) data.U8(c.instrument);
    if (c.volume) data.U8(c.volume);
    if (c.effect) data.U8(c.effect);
    if (c.param) data.U8(c.param);
  }
  // The header length counts itself: 4 + 1 + 2 + 2 = 9. The packed size comes before the data,
  // which is why the cells go to a buffer of their own first.
  w.U32(9);
  w.U8(0);
  w.U16(static_cast<std::uint16_t>(p.rows));
  w.U16(static_cast<std::uint16_t>(data.Size()));
  w.Bytes(data.bytes);
}

// Lengths and loop points are kept in frames but stored in bytes: a loop start of 100 becomes 200
// in a 16-bit sample. A loop of length 0 is written as no loop at all.
void PutSampleHeader(ByteWriter& w, const XmSample& s) {
  std::uint32_t width = s.eightBit ? 1 : 2;
  std::uint32_t frames = static_cast<std::uint32_t>(s.data.size());
  w.U32(frames * width);
  bool looped = s.loop != XmLoop::None && s.loopLength > 0;
  w.U32(looped ? s.loopStart * width : 0);
  w.U32(looped ? s.loopLength * width : 0);
  w.U8(s.volume);
  w.U8(static_cast<std::uint8_t>(s.finetune));
  w.U8(static_cast<std::uint8_t>((looped ? static_cast<std::uint8_t>(s.loop) : 0) | (s.eightBit ? 0 : 0x10)));
  w.U8(s.panning);
  w.U8(static_cast<std::uint8_t>(s.relativeNote));
  w.U8(0);  // plain delta coding
  w.FixedText(s.name, 22);
}

// Sample data is stored as differences between consecutive values.
void PutSampleData(ByteWriter& w, const XmSample& s) {
  if (s.eightBit) {
    std::int8_t prev = 0;
    for (std::int16_t v : s.data) {
      auto cur = static_cast<std::int8_t>(v >> 8);
      w.U8(static_cast<std::uint8_t>(cur - prev));
      prev = cur;
    }
  } else {
    std::int16_t prev = 0;
    for (std::int16_t v : s.data) {
      w.U16(static_cast<std::uint16_t>(v - prev));
      prev = v;
    }
  }
}

void PutInstrument(ByteWriter& w, const XmInstrument& in) {
  // Without samples the header ends after the sample count: 4 + 22 + 1 + 2 = 29 bytes.
  if (in.samples.empty()) {
    w.U32(29);
    w.FixedText(in.name, 22);
    w.U8(0);
    w.U16(0);
    return;
  }
  // Counts everything from this field through the 22 zeros below. Adding or resizing a field in
  // between means changing this number too.
  w.U32(263);
  w.FixedText(in.name, 22);
  w.U8(0);
  w.U16(static_cast<std::uint16_t>(in.samples.size()));
  w.U32(40);
  w.Bytes(in.keymap, 96);
  PutEnvelopePoints(w, in.volumeEnvelope);
  PutEnvelopePoints(w, in.panningEnvelope);
  w.U8(static_cast<std::uint8_t>(in.volumeEnvelope.points.size()));
  w.U8(static_cast<std::uint8_t>(in.panningEnvelope.points.size()));
  w.U8(Index(in.volumeEnvelope.sustain));
  w.U8(Index(in.volumeEnvelope.loopStart));
  w.U8(Index(in.volumeEnvelope.loopEnd));
  w.U8(Index(in.panningEnvelope.sustain));
  w.U8(Index(in.panningEnvelope.loopStart));
  w.U8(Index(in.panningEnvelope.loopEnd));
  w.U8(EnvelopeType(in.volumeEnvelope));
  w.U8(EnvelopeType(in.panningEnvelope));
  w.U8(in.vibratoType);
  w.U8(in.vibratoSweep);
  w.U8(in.vibratoDepth);
  w.U8(in.vibratoRate);
  w.U16(in.fadeout);
  w.Zeros(22);
  // All sample headers come first, then all sample data in the same order, so the two loops can't
  // be merged.
  for (const XmSample& s : in.samples) PutSampleHeader(w, s);
  for (const XmSample& s : in.samples) PutSampleData(w, s);
}

}  // namespace

bool BuildXm(const XmModule& m, std::vector<std::uint8_t>& out, std::string& error) {
  if (m.channels < 1 || m.channels > 32) return Fail(error, "channel count must be 1..32");
  if (m.orders.empty() || m.orders.size() > 256) return Fail(error, "order list must hold 1..256 entries");
  if (m.restart < 0 || m.restart >= static_cast<int>(m.orders.size()))
    return Fail(error, "restart position outside the order list");
  if (m.patterns.empty() || m.patterns.size() > 256) return Fail(error, "pattern count must be 1..256");
  if (m.instruments.size() > 128) return Fail(error, "more than 128 instruments");
  if (m.speed < 1 || m.speed > 31 || m.tempo < 32 || m.tempo > 255)
    return Fail(error, "speed must be 1..31 and tempo 32..255");
  for (std::uint8_t o : m.orders)
    if (o >= m.patterns.size()) return Fail(error, "order names a missing pattern");
  for (const XmPattern& p : m.patterns) {
    if (p.rows < 1 || p.rows > 256) return Fail(error, "pattern rows must be 1..256");
    if (p.cells.size() > static_cast<std::size_t>(p.rows) * m.channels)
      return Fail(error, "pattern holds more cells than rows x channels");
    for (const XmCell& c : p.cells) {
      if (c.note > XmNoteOff) return Fail(error, "note number above 97");
      if (c.instrument > m.instruments.size()) return Fail(error, "cell names a missing instrument");
    }
  }
  for (const XmInstrument& in : m.instruments) {
    if (in.samples.size() > 16) return Fail(error, in.name + ": more than 16 samples");
    // The key map matters just when there are samples; the default map of zeros would otherwise
    // fail for an empty instrument.
    for (std::uint8_t k : in.keymap)
      if (!in.samples.empty() && k >= in.samples.size())
        return Fail(error, in.name + ": key map names a missing sample");
    for (const XmSample& s : in.samples) {
      if (s.volume > 64) return Fail(error, in.name + ": sample volume above 64");
      // Testing the start first keeps the unsigned subtraction from wrapping when the start lies
      // past the end.
      if (s.loop != XmLoop::None && (s.loopStart > s.data.size() || s.loopLength > s.data.size() - s.loopStart))
        return Fail(error, in.name + ": loop outside the sample");
    }
    if (!CheckEnvelope(in.volumeEnvelope, in.name, error)) return false;
    if (!CheckEnvelope(in.panningEnvelope, in.name, error)) return false;
  }

  ByteWriter w;
  w.FixedText("Extended Module: ", 17);
  w.FixedText(m.name, 20);
  w.U8(0x1A);
  w.FixedText(m.tracker, 20);
  w.U16(0x0104);
  // Header size counted from this field: 4 + 8 * 2 + 256 = 276. The order table takes 256 bytes
  // however few orders are used.
  w.U32(276);
  w.U16(static_cast<std::uint16_t>(m.orders.size()));
  w.U16(static_cast<std::uint16_t>(m.restart));
  w.U16(static_cast<std::uint16_t>(m.channels));
  w.U16(static_cast<std::uint16_t>(m.patterns.size()));
  w.U16(static_cast<std::uint16_t>(m.instruments.size()));
  w.U16(m.linearFrequencies ? 1 : 0);
  w.U16(static_cast<std::uint16_t>(m.speed));
  w.U16(static_cast<std::uint16_t>(m.tempo));
  for (int i = 0; i < 256; ++i) w.U8(i < static_cast<int>(m.orders.size()) ? m.orders[i] : 0);
  for (const XmPattern& p : m.patterns) PutPattern(w, p, m.channels);
  for (const XmInstrument& in : m.instruments) PutInstrument(w, in);
  // Reached after all checks have passed, so a failed build leaves the caller's out untouched.
  out = std::move(w.bytes);
  return true;
}

bool WriteXmFile(const std::string& path, const XmModule& module) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!BuildXm(module, bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return WriteFileBytes(path, bytes);
}
