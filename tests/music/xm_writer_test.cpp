// The XM writer, read back by two independent players' loaders.
#include "writers/xm_writer.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include <functional>
#include <libopenmpt/libopenmpt.hpp>
#include <string>
#include <vector>

namespace {

// Sizes the grid to rows times channels before indexing, so the pattern's rows and the module's
// channels must be set first. Cells lie row by row: with 4 channels, row 3 channel 2 is index 14.
// Repeated calls at the same size keep earlier cells and references intact. Row and channel are
// not range-checked.
XmCell& CellAt(XmModule& m, int pattern, int row, int ch) {
  XmPattern& p = m.patterns[pattern];
  p.cells.resize(static_cast<std::size_t>(p.rows) * m.channels);
  return p.cells[static_cast<std::size_t>(row) * m.channels + ch];
}

// A small module that uses every field the writer has.
XmModule SampleModule() {
  XmModule m;
  m.name = "writer check";
  m.channels = 4;
  m.speed = 5;
  m.tempo = 140;
  m.orders = {1, 0, 1};
  m.restart = 1;
  m.patterns.resize(2);
  m.patterns[0].rows = 16;
  m.patterns[1].rows = 33;
  // The volume column's 0x40 means set volume 0x30, since that range starts at 0x10 for volume 0;
  // the read-back tests expect 0x30.
  CellAt(m, 0, 0, 0) = {49, 1, 0x40, 0x0C, 0x20};
  CellAt(m, 0, 3, 2) = {XmNoteOff, 0, 0, 0, 0};
  CellAt(m, 0, 15, 3) = {0, 0, 0, 0x0F, 0x03};
  // Row 32 is the last of 33, so a writer or loader that drops the final row of an odd-sized
  // pattern shows up here.
  CellAt(m, 1, 32, 1) = {60, 2, 0, 0, 0};

  XmInstrument one;
  one.name = "one";
  XmSample s;
  s.name = "sixteen";
  // Both 16-bit extremes are included, and the jump between neighbours is wider than 16 bits, so
  // stored differences must wrap. The loop covers indices 1 to 4 and leaves one value after its
  // end.
  s.data = {0, 1000, -32768, 5, 32767, -1000};
  s.loop = XmLoop::Forward;
  s.loopStart = 1;
  s.loopLength = 4;
  s.volume = 50;
  s.finetune = -20;
  s.panning = 200;
  s.relativeNote = 12;
  one.samples.push_back(s);
  one.volumeEnvelope.points = {{0, 0}, {10, 64}, {40, 20}};
  one.volumeEnvelope.sustain = 1;
  one.panningEnvelope.points = {{0, 10}, {8, 60}};
  one.panningEnvelope.loopStart = 0;
  one.panningEnvelope.loopEnd = 1;
  one.vibratoType = 1;
  one.vibratoSweep = 2;
  one.vibratoDepth = 3;
  one.vibratoRate = 4;
  one.fadeout = 0x123;

  XmInstrument two;
  two.name = "two";
  XmSample low, high;
  // Values are given at 16-bit scale even for an 8-bit sample. Multiples of 256 reduce exactly:
  // 256 becomes 1 and -256 becomes -1.
  low.data = {0, 256, 512, -256};
  low.eightBit = true;
  high.data = {100, 200, 300, 400, 500, 600};
  high.loop = XmLoop::PingPong;
  high.loopStart = 2;
  high.loopLength = 3;
  two.samples = {low, high};
  // Keys 48 to 95 select the second sample, while 0 to 47 keep the default 0, giving one boundary
  // to check in the middle of the map.
  for (int k = 48; k < 96; ++k) two.keymap[k] = 1;

  XmInstrument empty;
  empty.name = "empty";
  m.instruments = {one, two, empty};
  return m;
}

std::vector<std::uint8_t> Build(const XmModule& m) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  // EXPECT is used because gtest's ASSERT macros need a function returning void; after a failure
  // the caller still gets whatever bytes hold.
  EXPECT_TRUE(BuildXm(m, bytes, error)) << error;
  return bytes;
}

// Owns one libxmp context and the module loaded into it. What info.mod points to belongs to that
// context, so pointers taken from it are valid only while this object lives. Check loaded before
// using info.mod or Event: it stays null when loading fails.
struct XmpModule {
  xmp_context ctx = xmp_create_context();
  xmp_module_info info{};
  bool loaded = false;
  explicit XmpModule(const std::vector<std::uint8_t>& bytes) {
    loaded = xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())) == 0;
    if (loaded) xmp_get_module_info(ctx, &info);
  }
  ~XmpModule() {
    // The module has to be released before its context is freed, and only if loading succeeded.
    if (loaded) xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
  // A libxmp pattern holds no cells itself: it gives a track number for each channel, and the
  // track holds the events by row. None of the three indices is checked.
  const xmp_event& Event(int pattern, int row, int ch) const {
    const xmp_module* m = info.mod;
    return m->xxt[m->xxp[pattern]->index[ch]]->event[row];
  }
};

TEST(XmWriter, HeaderOrdersAndPatternsReadBackByBothPlayers) {
  std::vector<std::uint8_t> bytes = Build(SampleModule());
  // ASSERT ends the test here, since the fixed offsets read below would run past a shorter buffer.
  ASSERT_GE(bytes.size(), 336u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ");
  EXPECT_EQ(bytes[37], 0x1A);
  // The version is little-endian: 0x04 at offset 58 and 0x01 at 59 make 0x0104. The shift binds
  // tighter than the OR and works on an int, so no bits are lost.
  EXPECT_EQ(bytes[58] | bytes[59] << 8, 0x0104);

  openmpt::module mpt(bytes);
  EXPECT_EQ(mpt.get_metadata("title"), "writer check");
  EXPECT_EQ(mpt.get_num_channels(), 4);
  EXPECT_EQ(mpt.get_num_orders(), 3);
  EXPECT_EQ(mpt.get_num_patterns(), 2);
  EXPECT_EQ(mpt.get_num_instruments(), 3);
  EXPECT_EQ(mpt.get_order_pattern(0), 1);
  EXPECT_EQ(mpt.get_order_pattern(1), 0);
  EXPECT_EQ(mpt.get_pattern_num_rows(0), 16);
  EXPECT_EQ(mpt.get_pattern_num_rows(1), 33);
  EXPECT_EQ(mpt.get_current_speed(), 5);
  EXPECT_EQ(mpt.get_current_tempo(), 140);
  EXPECT_EQ((mpt.get_instrument_names()), (std::vector<std::string>{"one", "two", "empty"}));

  // Both players number notes from C-0 = 13.
  auto cmd = [&](int pat, int row, int ch, int what) {
    return mpt.get_pattern_row_channel_command(pat, row, ch, what);
  };
  // XM numbers C-0 as 1, hence the 12 added: note 49 reads back as 61.
  EXPECT_EQ(cmd(0, 0, 0, openmpt::module::command_note), 49 + 12);
  EXPECT_EQ(cmd(0, 0, 0, openmpt::module::command_instrument), 1);
  EXPECT_EQ(cmd(0, 0, 0, openmpt::module::command_volume), 0x30);
  EXPECT_EQ(cmd(0, 0, 0, openmpt::module::command_parameter), 0x20);
  EXPECT_EQ(cmd(0, 3, 2, openmpt::module::command_note), 255);  // key off
  EXPECT_EQ(cmd(0, 15, 3, openmpt::module::command_parameter), 0x03);
  EXPECT_EQ(cmd(1, 32, 1, openmpt::module::command_note), 60 + 12);
  EXPECT_EQ(cmd(1, 32, 1, openmpt::module::command_instrument), 2);
  // The neighbouring empty cells must stay empty, which catches a note that slipped by a row.
  EXPECT_EQ(cmd(1, 31, 1, openmpt::module::command_note), 0);
  EXPECT_EQ(cmd(0, 1, 0, openmpt::module::command_instrument), 0);

  XmpModule xmp(bytes);
  ASSERT_TRUE(xmp.loaded);
  const xmp_module* m = xmp.info.mod;
  EXPECT_EQ(m->chn, 4);
  EXPECT_EQ(m->len, 3);
  EXPECT_EQ(m->rst, 1);
  EXPECT_EQ(m->spd, 5);
  EXPECT_EQ(m->bpm, 140);
  EXPECT_EQ(m->xxo[0], 1);
  EXPECT_EQ(m->xxo[2], 1);
  EXPECT_EQ(m->xxp[1]->rows, 33);
  // libxmp counts volumes from 1.
  EXPECT_EQ(xmp.Event(0, 0, 0).note, 49 + 12);
  EXPECT_EQ(xmp.Event(0, 0, 0).vol, 0x30 + 1);
  EXPECT_EQ(xmp.Event(0, 3, 2).note, XMP_KEY_OFF);
  EXPECT_EQ(xmp.Event(0, 15, 3).fxt, 0x0F);
  EXPECT_EQ(xmp.Event(0, 15, 3).fxp, 0x03);
  EXPECT_EQ(xmp.Event(1, 32, 1).ins, 2);
}

TEST(XmWriter, InstrumentsSamplesEnvelopesAndLoopsReadBack) {
  XmpModule xmp(Build(SampleModule()));
  ASSERT_TRUE(xmp.loaded);
  const xmp_module* m = xmp.info.mod;
  ASSERT_EQ(m->ins, 3);
  // One sample from the first instrument, two from the second and none from the third.
  ASSERT_EQ(m->smp, 3);

  const xmp_instrument& one = m->xxi[0];
  EXPECT_STREQ(one.name, "one");
  ASSERT_EQ(one.nsm, 1);
  EXPECT_EQ(one.rls, 2 * 0x123);  // libxmp keeps fadeout and vibrato depth scaled

  EXPECT_EQ(one.aei.flg, XMP_ENVELOPE_ON | XMP_ENVELOPE_SUS);
  ASSERT_EQ(one.aei.npt, 3);
  EXPECT_EQ(one.aei.sus, 1);
  // Points are flattened into tick and value pairs, so data[3] is the value of the second point,
  // as in the panning check below.
  const short volume[6] = {0, 0, 10, 64, 40, 20};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(one.aei.data[i], volume[i]) << i;
  EXPECT_EQ(one.pei.flg, XMP_ENVELOPE_ON | XMP_ENVELOPE_LOOP);
  EXPECT_EQ(one.pei.npt, 2);
  EXPECT_EQ(one.pei.lps, 0);
  EXPECT_EQ(one.pei.lpe, 1);
  EXPECT_EQ(one.pei.data[3], 60);
  const xmp_subinstrument& sub = one.sub[0];
  EXPECT_EQ(sub.vol, 50);
  EXPECT_EQ(sub.fin, -20);
  EXPECT_EQ(sub.pan, 200);
  EXPECT_EQ(sub.xpo, 12);
  EXPECT_EQ(sub.vde, 3 * 4);
  EXPECT_EQ(sub.vsw, 2);

  // Samples are numbered across the whole module, so each is reached through its subinstrument's
  // sid rather than by its place in the instrument.
  const xmp_sample& s16 = m->xxs[one.sub[0].sid];
  EXPECT_STREQ(s16.name, "sixteen");
  EXPECT_EQ(s16.len, 6);
  EXPECT_EQ(s16.lps, 1);
  // The end is exclusive: start 1 plus length 4.
  EXPECT_EQ(s16.lpe, 5);
  EXPECT_TRUE(s16.flg & XMP_SAMPLE_16BIT);
  EXPECT_TRUE(s16.flg & XMP_SAMPLE_LOOP);
  EXPECT_FALSE(s16.flg & XMP_SAMPLE_LOOP_BIDIR);
  // (libxmp overwrites what follows the loop end with its own wrap-around copy.)
  const std::int16_t expect16[5] = {0, 1000, -32768, 5, 32767};
  auto* d16 = reinterpret_cast<const std::int16_t*>(s16.data);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d16[i], expect16[i]) << i;

  const xmp_instrument& two = m->xxi[1];
  ASSERT_EQ(two.nsm, 2);
  // libxmp's key map starts one octave lower than XM's.
  EXPECT_EQ(two.map[12 + 47].ins, 0);
  EXPECT_EQ(two.map[12 + 48].ins, 1);
  const xmp_sample& s8 = m->xxs[two.sub[0].sid];
  EXPECT_FALSE(s8.flg & XMP_SAMPLE_16BIT);
  EXPECT_FALSE(s8.flg & XMP_SAMPLE_LOOP);
  const std::int8_t expect8[4] = {0, 1, 2, -1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<std::int8_t>(s8.data[i]), expect8[i]) << i;
  const xmp_sample& pp = m->xxs[two.sub[1].sid];
  EXPECT_TRUE(pp.flg & XMP_SAMPLE_LOOP_BIDIR);
  EXPECT_EQ(pp.lps, 2);
  EXPECT_EQ(pp.lpe, 5);

  // An instrument without samples keeps its slot with a count of zero.
  EXPECT_EQ(m->xxi[2].nsm, 0);
}

TEST(XmWriter, TuneSampleMakesC4PlayAtTheGivenRate) {
  struct Case {
    double rate;
    int relative, finetune;
  } cases[] = {{8363.0, 0, 0}, {16726.0, 12, 0}, {4181.5, -12, 0}, {44100.0, 29, -28}};
  for (const Case& c : cases) {
    XmSample s;
    XmTuneSample(s, c.rate);
    EXPECT_EQ(s.relativeNote, c.relative) << c.rate;
    EXPECT_EQ(s.finetune, c.finetune) << c.rate;
  }
}

TEST(XmWriter, RefusesModulesTheFormatCannotHold) {
  // Each case changes one thing in the sample module, mostly to a value just past its limit.
  // Restart 3 is refused because the three orders end at index 2, and loop length 6 from start 1
  // would reach 7 in six values.
  struct Case {
    const char* what;
    std::function<void(XmModule&)> spoil;
  } cases[] = {
      {"no orders", [](XmModule& m) { m.orders.clear(); }},
      {"order names a missing pattern", [](XmModule& m) { m.orders[0] = 2; }},
      {"restart past the end", [](XmModule& m) { m.restart = 3; }},
      {"33 channels", [](XmModule& m) { m.channels = 33; }},
      {"speed 0", [](XmModule& m) { m.speed = 0; }},
      {"257 rows", [](XmModule& m) { m.patterns[0].rows = 257; }},
      {"missing instrument", [](XmModule& m) { CellAt(m, 0, 1, 1).instrument = 4; }},
      {"note 98", [](XmModule& m) { CellAt(m, 0, 1, 1).note = 98; }},
      {"volume 65", [](XmModule& m) { m.instruments[0].samples[0].volume = 65; }},
      {"loop past the end", [](XmModule& m) { m.instruments[0].samples[0].loopLength = 6; }},
      {"key map past the samples", [](XmModule& m) { m.instruments[1].keymap[0] = 2; }},
      {"envelope starting late", [](XmModule& m) { m.instruments[0].volumeEnvelope.points[0].tick = 1; }},
      {"envelope going back", [](XmModule& m) { m.instruments[0].volumeEnvelope.points[2].tick = 10; }},
      {"sustain past the points", [](XmModule& m) { m.instruments[0].volumeEnvelope.sustain = 3; }},
      {"13 envelope points",
       [](XmModule& m) {
         // Ticks run from 0 upwards and sustain point 1 still exists, so the number of points is
         // what is wrong here.
         auto& pts = m.instruments[0].volumeEnvelope.points;
         pts.clear();
         for (int i = 0; i < 13; ++i) pts.push_back({static_cast<std::uint16_t>(i), 32});
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one spoiled field from causing the next refusal.
    XmModule m = SampleModule();
    c.spoil(m);
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(BuildXm(m, bytes, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
