#include "music/song.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "music/synth.h"

namespace {

constexpr int BeatRows = 8;
constexpr int BeatTicks = BeatRows * SongSpeed;

enum Channel {
  ChKick, ChSnare, ChHat, ChOpenHat, ChBass, ChPad, ChPad2, ChPad3, ChArp, ChArpEcho,
  ChLead, ChLeadEcho, ChBell, ChBoom, ChCrash, ChRiser, ChStrings, ChStrings2, ChStrings3, ChLead2,
  ChTempo, ChCrashWide, ChSpare1, ChSpare2,
  ChOutroPad = SongFadedChannels, ChOutroPad2, ChOutroPad3, ChOutroBell
};
static_assert(ChOutroBell + 1 == SongChannels);

enum Instrument {
  InKick = 1, InSnare, InClap, InClosedHat, InOpenHat, InCrash, InReverseCrash, InBoom, InBass,
  InPad, InStrings, InLead, InPluck, InBell, InCrashWide
};

// The song's course in bars (a bar is four beats of 8 rows, except those listed
// in BarBeats) and in stretches that each end on a moment the picture fixes: a
// flash, a portrait's entry or a scene switch. A stretch's ticks are what the
// picture gives it; its beats share them as evenly as whole ticks allow.
constexpr int Bars = 144;

struct Stretch {
  int beats, ticks;
  bool switchAfter;  // the next scene's cue comes at its end
};

// From the start: the logo (flashes at ticks 200, 590 and 1000), the credits
// (portraits at their ticks 251, 651 and 1051), the picture (flashes at 400 and
// 780), the mushrooms, the landscape, the title (flashes at 781, 1176 and 1571),
// the greetings and the closing. The show sees a cue one frame after its row
// starts, so each cue row is an empty row of one tick ahead of the scene's
// downbeat (WithCueRows below), and a scene's ticks count from that downbeat; the
// ticks of a stretch that ends on a switch include the cue row's.
constexpr Stretch Stretches[] = {
    {8, 200, false}, {16, 390, false}, {17, 410, false}, {4, 97, true},  // logo
    {10, 251, false}, {16, 400, false}, {16, 400, false}, {22, 528, true},  // credits
    {16, 400, false}, {16, 380, false}, {4, 96, true},                     // picture
    {96, 2304, true},                                                      // mushrooms
    {160, 3840, true},                                                     // landscape
    {32, 781, false}, {16, 395, false}, {16, 395, false}, {16, 384, true},  // title
    {64, 1536, true},                                                      // greetings
    {28, 672, false}};                                                     // closing

// Beats per bar: the five-beat bar in which the logo grows into white (9), the
// half bar that opens the credits (11) and the fill that closes them (27).
std::vector<int> BarBeats() {
  std::vector<int> beats(Bars, 4);
  beats[9] = 5;
  beats[11] = 2;
  beats[27] = 2;
  return beats;
}

// Rows of each order position, counted without the cue rows; the cues fall on
// bar lines.
std::vector<int> PositionRows() {
  std::vector<int> rows = {64, 128, 64, 72, 32,               // 0-4 logo
                           80, 64, 64, 64, 64, 64, 64, 48,    // 5-12 credits
                           128, 64, 64, 32};                  // 13-16 picture
  rows.insert(rows.end(), 12 + 20 + 8, 64);                   // 17-28, 29-48, 49-56
  rows.insert(rows.end(), {32, 32, 32});                      // 57-59 title's build
  rows.insert(rows.end(), 12, 64);                            // 60-71
  return rows;
}

// Stereo placement, 0 left .. 255 right (128 centre): the chords and echoes wide,
// the low end in the middle.
constexpr std::array<int, SongChannels> ChannelPan = {
    128, 104, 224, 32, 128, 8, 40, 248, 24, 232, 104, 240, 216, 128, 224, 200, 16, 216, 240, 16,
    128, 32, 128, 128, 24, 128, 232, 200};

// The reverse crash fills 31 rows, so started 31 rows before a downbeat it ends there.
constexpr int RiserRows = 31;

constexpr int EffectPanning = 0x08;
constexpr int EffectSpeed = 0x0F;

int XmNote(int midi) { return midi - 11; }  // midi 60 (C4) is XM note 49

struct Score {
  int rows;
  std::vector<XmCell> cells;
  std::vector<int> speed;  // ticks of each row

  explicit Score(int rowCount)
      : rows(rowCount), cells(static_cast<std::size_t>(rowCount) * SongChannels), speed(rowCount, SongSpeed) {}

  XmCell& At(int row, int ch) { return cells[static_cast<std::size_t>(row) * SongChannels + ch]; }
  const XmCell& At(int row, int ch) const { return cells[static_cast<std::size_t>(row) * SongChannels + ch]; }

  // A note with its instrument and volume (0..64); the channel's pan goes with it
  // because a new instrument resets the pan to the sample's.
  void Note(int row, int ch, int midi, int instrument, int volume) {
    if (row < 0 || row >= rows) return;
    XmCell& c = At(row, ch);
    c.note = static_cast<std::uint8_t>(XmNote(midi));
    c.instrument = static_cast<std::uint8_t>(instrument);
    c.volume = static_cast<std::uint8_t>(0x10 + std::clamp(volume, 0, 64));
    c.effect = EffectPanning;
    c.param = static_cast<std::uint8_t>(ChannelPan[ch]);
  }
  void Hit(int row, int ch, int instrument, int volume) { Note(row, ch, 60, instrument, volume); }
  void Off(int row, int ch) {
    if (row < 0 || row >= rows) return;
    XmCell& c = At(row, ch);
    if (c.note == 0) c.note = XmNoteOff;
  }
  // A new volume for the sounding note, for swells.
  void Volume(int row, int ch, int volume) {
    if (row < 0 || row >= rows) return;
    XmCell& c = At(row, ch);
    if (c.note == 0) c.volume = static_cast<std::uint8_t>(0x10 + std::clamp(volume, 0, 64));
  }
};

// ---- harmony ----------------------------------------------------------------

struct Chord {
  int bass;                 // midi note for the bass line
  std::array<int, 3> pad;   // close voicing around middle C
};

const Chord Am{45, {57, 60, 64}}, F{41, {57, 60, 65}}, C{36, {55, 60, 64}}, G{43, {55, 59, 62}},
    Dm{38, {57, 62, 65}}, E{40, {56, 59, 64}}, Em{40, {55, 59, 64}}, Fmaj7{41, {57, 60, 64}},
    Em7{40, {55, 59, 62}}, Dm7{38, {57, 60, 65}};

Chord Up(const Chord& c, int semitones) {
  return {c.bass + semitones, {c.pad[0] + semitones, c.pad[1] + semitones, c.pad[2] + semitones}};
}

// ---- melody text: "A4:3 C#5:2 -:4 | ..." in sixteenths (2 rows); '|' is only for reading.

struct MelodyNote {
  int row;     // from the phrase start
  int length;  // rows
  int midi;    // -1 rest
};

std::vector<MelodyNote> ParseMelody(const std::string& text) {
  std::vector<MelodyNote> out;
  int row = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '|') {
      ++i;
      continue;
    }
    int midi = -1;
    if (text[i] == '-') {
      ++i;
    } else {
      static const int steps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
      int pc = steps[text[i] - 'A'];
      ++i;
      if (text[i] == '#') { ++pc; ++i; }
      if (text[i] == 'b') { --pc; ++i; }
      int octave = text[i] - '0';
      ++i;
      midi = 12 * (octave + 1) + pc;
    }
    ++i;  // ':'
    int units = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) units = units * 10 + (text[i++] - '0');
    out.push_back({row, units * 2, midi});
    row += units * 2;
  }
  return out;
}

const char* ThemeA =
    "A4:3 C5:3 E5:2 D5:4 C5:2 B4:2 | C5:3 A4:3 C5:2 F5:4 E5:4 |"
    "E5:3 G5:3 E5:2 D5:4 C5:2 D5:2 | B4:8 D5:4 G4:4";
const char* ThemeA2 =
    "A4:3 C5:3 E5:2 D5:4 C5:2 B4:2 | C5:3 A4:3 C5:2 F5:4 E5:4 |"
    "E5:3 G5:3 E5:2 A5:4 G5:2 E5:2 | D5:4 C5:4 D5:4 E5:4";
const char* ThemeB =
    "D5:2 -:1 D5:1 F5:2 A5:3 G5:3 F5:2 E5:2 | E5:3 C5:3 A4:4 -:2 E5:2 C5:2 |"
    "F5:2 -:1 F5:1 A5:2 C6:3 A5:3 G5:2 F5:2 | E5:6 G#5:4 B5:6";
const char* ThemeB2 =
    "D5:2 -:1 D5:1 F5:2 A5:3 G5:3 F5:2 E5:2 | E5:3 C5:3 A4:4 -:2 E5:2 C5:2 |"
    "F5:2 -:1 F5:1 A5:2 C6:3 A5:3 G5:2 F5:2 | G#5:4 B5:4 D6:4 E6:4";
const char* ThemeC =
    "A5:6 G5:2 F5:4 E5:4 | D5:6 E5:2 G5:8 | B5:6 A5:2 G5:4 E5:4 | A5:12 -:4";
const char* ThemeC2 =
    "A5:6 G5:2 F5:4 E5:4 | D5:6 E5:2 G5:8 | B5:6 A5:2 G5:4 B5:4 | A5:4 C6:4 B5:4 E5:4";

// ---- the composer -------------------------------------------------------------

struct Composer {
  std::vector<int> beats = BarBeats();
  std::vector<int> barRow;  // first row of each bar, and the song's row count last
  Score s;
  std::array<int, SongChannels> held{};  // sustained note per channel, 0 none

  static std::vector<int> BarRows(const std::vector<int>& beats) {
    std::vector<int> rows(1, 0);
    for (int b : beats) rows.push_back(rows.back() + b * BeatRows);
    return rows;
  }
  Composer() : barRow(BarRows(beats)), s(barRow.back()) {}

  int Row(int bar, int row = 0) const { return barRow[bar] + row; }
  int Length(int bar) const { return beats[bar] * BeatRows; }

  // Sustained voices: a new note only when the pitch changes, so pads swell once.
  void Hold(int row, int ch, int midi, int instrument, int volume) {
    if (held[ch] == midi) return;
    s.Note(row, ch, midi, instrument, volume);
    held[ch] = midi;
  }
  void Release(int row, int ch) {
    if (!held[ch]) return;
    s.Off(row, ch);
    held[ch] = 0;
  }

  // ---- drums
  void Kick4(int bar, int vol) {
    for (int b = 0; b < beats[bar]; ++b) s.Hit(Row(bar, b * 8), ChKick, InKick, vol);
  }
  void KickHalf(int bar, int vol) {
    s.Hit(Row(bar, 0), ChKick, InKick, vol);
    s.Hit(Row(bar, 20), ChKick, InKick, vol * 3 / 4);
  }
  void Backbeat(int bar, int instrument, int vol) {
    for (int b = 1; b < beats[bar]; b += 2) s.Hit(Row(bar, b * 8), ChSnare, instrument, vol);
  }
  void HalfSnare(int bar, int vol) { s.Hit(Row(bar, 16), ChSnare, InSnare, vol); }
  void Hats16(int bar, int vol) {
    for (int r = 0; r < Length(bar); r += 2) {
      int accent = (r % 8 == 4) ? vol : (r % 4 == 2 ? vol * 2 / 3 : vol / 2);
      s.Hit(Row(bar, r), ChHat, InClosedHat, accent);
    }
  }
  void Hats8(int bar, int vol) {
    for (int r = 4; r < Length(bar); r += 8) s.Hit(Row(bar, r), ChHat, InClosedHat, vol);
  }
  void OpenHats(int bar, int vol) {
    for (int r = 4; r < Length(bar); r += 8) s.Hit(Row(bar, r), ChOpenHat, InOpenHat, vol);
  }
  // The four-to-the-floor kit: kick, backbeat (0 leaves it out), sixteenth hats,
  // open hats on the off-beats (0 leaves them out).
  struct Drums {
    int kick, backbeatInstrument, backbeat, hats, openHats;
  };
  void Groove(int bar, const Drums& d) {
    Kick4(bar, d.kick);
    if (d.backbeat) Backbeat(bar, d.backbeatInstrument, d.backbeat);
    Hats16(bar, d.hats);
    if (d.openHats) OpenHats(bar, d.openHats);
  }
  // Snare roll from row `from` to the bar's end, `step` rows apart, rising in volume.
  void Roll(int bar, int from, int step, int vol0, int vol1) {
    int n = (Length(bar) - from + step - 1) / step;
    for (int i = 0; i < n; ++i) {
      int vol = vol0 + (vol1 - vol0) * i / std::max(1, n - 1);
      s.Hit(Row(bar, from + i * step), ChSnare, InSnare, vol);
    }
  }
  // The hit a flash or a switch lands on: kick, boom and the wide crash together.
  void Accent(int bar, int vol) {
    int row = Row(bar);
    s.Hit(row, ChKick, InKick, std::min(64, vol + 4));
    s.Hit(row, ChBoom, InBoom, vol);
    s.Hit(row, ChCrash, InCrash, vol * 3 / 4);
    s.Hit(row, ChCrashWide, InCrashWide, vol * 3 / 4);
  }
  void Crash(int row, int vol) { s.Hit(row, ChCrash, InCrash, vol); }
  // The last half beat before a big downbeat falls silent but for the chords, and
  // a swell ends into that silence, so that the hit after it stands out.
  void BreakInto(int bar, int riserVol) {
    const int at = Row(bar) - 4;
    for (int r = at; r < Row(bar); ++r)
      for (int ch : {ChKick, ChSnare, ChHat, ChOpenHat, ChArp, ChArpEcho, ChBass, ChLead, ChLeadEcho, ChLead2})
        s.At(r, ch) = XmCell{};
    for (int ch : {ChArp, ChArpEcho, ChBass, ChLead, ChLeadEcho, ChLead2}) s.Off(at, ch);
    for (int v = 0; v < 3; ++v) {  // bright, and slow to release: silenced at once
      s.Volume(at, ChStrings + v, 0);
      held[ChStrings + v] = 0;
    }
    RiserInto(at, riserVol);
  }
  // A reversed cymbal swelling into `row`.
  void RiserInto(int row, int vol) { s.Hit(row - RiserRows, ChRiser, InReverseCrash, vol); }

  // ---- bass
  void BassLong(int bar, const Chord& c, int vol) {
    held[ChBass] = 0;
    s.Note(Row(bar), ChBass, c.bass, InBass, vol);
  }
  void BassOffbeat(int bar, const Chord& c, int vol) {
    for (int b = 0; b < beats[bar]; ++b) {
      s.Off(Row(bar, b * 8), ChBass);
      s.Note(Row(bar, b * 8 + 4), ChBass, c.bass + (b % 2 ? 12 : 0), InBass, vol);
    }
    held[ChBass] = 0;
  }
  // Three sixteenths after each kick, the classic rolling line.
  void BassRolling(int bar, const Chord& c, int vol) {
    for (int b = 0; b < beats[bar]; ++b) {
      s.Off(Row(bar, b * 8), ChBass);
      for (int k = 1; k < 4; ++k)
        s.Note(Row(bar, b * 8 + k * 2), ChBass, c.bass + (k == 3 && b == 3 ? 12 : 0), InBass,
               vol - (k == 1 ? 0 : 8));
    }
    held[ChBass] = 0;
  }

  // ---- chords
  void Chord3(int row, int firstCh, const Chord& c, int transpose, int instrument, int vol) {
    for (int v = 0; v < 3; ++v) Hold(row, firstCh + v, c.pad[v] + transpose, instrument, vol);
  }
  void Pad(int bar, const Chord& c, int vol) { Chord3(Row(bar), ChPad, c, 0, InPad, vol); }
  void Strings(int bar, const Chord& c, int vol) { Chord3(Row(bar), ChStrings, c, 12, InStrings, vol); }
  void StringsOff(int bar) {
    for (int v = 0; v < 3; ++v) Release(Row(bar), ChStrings + v);
  }
  // The pads swell from `from` to `to` over the bars [first, last).
  void PadSwell(int first, int last, int from, int to) {
    int n = Row(last) - Row(first);
    for (int r = 0; r < n; r += 4)
      for (int v = 0; v < 3; ++v) s.Volume(Row(first) + r, ChPad + v, from + (to - from) * r / n);
  }

  // Plucked sixteenths over the chord, echoed three rows later on the other side.
  void Arp(int bar, const Chord& c, int vol, int shape) {
    static const int shapes[2][16] = {{0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 4, 3, 2, 1},
                                      {0, 2, 1, 3, 2, 4, 3, 1, 0, 2, 1, 3, 4, 2, 3, 1}};
    std::array<int, 5> tones = {c.pad[0] + 12, c.pad[1] + 12, c.pad[2] + 12, c.pad[0] + 24,
                                c.pad[1] + 24};
    for (int i = 0; i < beats[bar] * 4; ++i) {
      int midi = tones[shapes[shape][i % 16]];
      int accent = (i % 4 == 0) ? vol : vol * 3 / 4;
      s.Note(Row(bar, i * 2), ChArp, midi, InPluck, accent);
      s.Note(Row(bar, i * 2 + 3), ChArpEcho, midi, InPluck, accent / 2);
    }
  }
  // Slow bell figure on the chord tones.
  void Bells(int bar, const Chord& c, int vol, int ch = ChBell) {
    static const int rows[4] = {0, 6, 12, 20};
    static const int pick[4] = {2, 1, 0, 1};
    for (int i = 0; i < 4; ++i) s.Note(Row(bar, rows[i]), ch, c.pad[pick[i]] + 12, InBell, vol - i * 4);
  }

  // A four-bar phrase on the lead with an echo six rows behind it.
  void Melody(int bar, const char* text, int transpose, int vol, int instrument = InLead,
              int ch = ChLead, int echoCh = ChLeadEcho, int octave = 0) {
    int start = Row(bar);
    for (const MelodyNote& n : ParseMelody(text)) {
      int row = start + n.row;
      if (n.midi < 0) {
        s.Off(row, ch);
        if (echoCh >= 0) s.Off(row + 6, echoCh);
        continue;
      }
      int midi = n.midi + transpose + octave;
      s.Note(row, ch, midi, instrument, vol);
      if (echoCh >= 0) s.Note(row + 6, echoCh, midi, instrument, vol / 2);
    }
  }
  void LeadOff(int row) {
    s.Off(row, ChLead);
    s.Off(row + 6, ChLeadEcho);
    s.Off(row, ChLead2);
  }
};

// Chord of each bar, section by section.
std::vector<Chord> Harmony() {
  std::vector<Chord> h;
  auto add = [&h](std::initializer_list<Chord> cs, int times) {
    for (int t = 0; t < times; ++t) h.insert(h.end(), cs);
  };
  add({Am, F, Am, F, C, G, Am, F, C, E, F}, 1);                      // 0-10 logo
  add({Am, F, G}, 1);                                                // 11-13 credits
  add({Am, F, C, G}, 3);                                             // 14-25
  add({F, G}, 1);                                                    // 26-27
  add({Dm, Am, F, E}, 2);                                            // 28-35 picture
  add({Am}, 1);                                                      // 36
  add({Dm, Am, F, E}, 6);                                            // 37-60 mushrooms
  add({F, G, Em, Am}, 10);                                           // 61-100 landscape
  add({Fmaj7, Fmaj7, Em7, Em7, Dm7, Dm7, Am, Am}, 1);                // 101-108 title
  add({F, G, Em, Am}, 2);                                            // 109-116
  add({F, G, E, E}, 1);                                              // 117-120
  const Chord Bm = Up(Am, 2), Gmaj{43, {55, 59, 62}}, D{38, {57, 62, 66}}, A = Up(G, 2);
  add({Bm, Gmaj, D, A}, 4);                                          // 121-136 greetings
  add({Am, F, C, E, Am, Am, Am}, 1);                                 // 137-143 closing
  return h;
}

void Compose(Composer& k) {
  const std::vector<Chord> h = Harmony();
  auto R = [&k](int bar, int row = 0) { return k.Row(bar, row); };

  // The logo, positions 0-4. Black until tick 200: the pads swell out of silence
  // into the first flash. The logo then stands still (calm) until its pulse at
  // 590; the beat comes in, and the logo grows into white at 1000. The song
  // loops back here, so whatever the closing left sounding stops.
  for (int ch : {ChBass, ChStrings, ChStrings2, ChStrings3, ChLead, ChLeadEcho, ChLead2, ChOutroPad,
                 ChOutroPad2, ChOutroPad3, ChOutroBell})
    k.s.Off(R(0), ch);
  k.Pad(0, h[0], 4);
  k.Pad(1, h[1], 10);
  k.PadSwell(0, 2, 4, 26);
  k.s.Note(R(1), ChBell, 76, InBell, 14);
  k.s.Note(R(1, 16), ChBell, 72, InBell, 18);
  k.RiserInto(R(2), 30);
  for (int b = 2; b < 11; ++b) {
    k.Pad(b, h[b], b < 6 ? 16 : 28);
    if (b < 6) k.Bells(b, h[b], 20);
    if (b >= 3) k.Arp(b, h[b], b < 6 ? 10 : 22, 0);
    if (b >= 4) k.Hats8(b, b < 6 ? 10 : 20);
    if (b >= 6 && b < 9) k.KickHalf(b, 48);
    if (b >= 6) k.BassLong(b, h[b], 38);
  }
  k.Kick4(9, 52);
  k.Groove(10, {58, InSnare, 0, 24, 18});
  k.Accent(2, 60);
  k.Roll(5, 16, 4, 10, 26);
  k.RiserInto(R(6), 30);
  k.Accent(6, 60);
  k.Roll(9, 8, 4, 14, 28);
  k.Roll(9, 24, 2, 28, 40);
  k.Roll(9, 32, 1, 40, 52);
  k.BreakInto(10, 40);
  k.Accent(10, 64);
  k.Roll(10, 16, 2, 24, 48);
  k.BreakInto(11, 36);

  // Credits, positions 5-12: a half bar under the receding white, then the
  // groove; each portrait flies in on a downbeat with its phrase of the lead.
  for (int b = 11; b < 28; ++b) {
    k.Groove(b, {60, InClap, b == 11 ? 0 : 44, 32, b >= 14 ? 22 : 0});
    k.BassOffbeat(b, h[b], 42);
    k.Pad(b, h[b], 26);
    k.Arp(b, h[b], 26, 0);
  }
  k.Accent(11, 64);
  for (int b : {14, 18, 22}) k.Accent(b, 60);
  k.Melody(14, ThemeA, 0, 40);
  k.Melody(18, ThemeA2, 0, 40);
  k.Melody(22, ThemeA, 0, 40);
  k.BreakInto(18, 28);
  k.BreakInto(22, 28);
  k.LeadOff(R(26));
  k.Roll(27, 0, 2, 28, 52);
  k.BreakInto(28, 36);

  // The picture, positions 13-16: half time, bells carry the next theme; it pulses
  // at bar 32 and grows into white at bar 36.
  for (int b = 28; b < 36; ++b) {
    k.KickHalf(b, 40);
    k.HalfSnare(b, 24);
    k.Hats8(b, 12);
    k.BassLong(b, h[b], 30);
    k.Pad(b, h[b], 16);
    k.Strings(b, h[b], 12);
  }
  k.Melody(28, ThemeB, -12, 30, InBell, ChBell, -1);
  k.Melody(32, ThemeB2, -12, 30, InBell, ChBell, -1);
  k.Accent(28, 62);
  k.Accent(32, 60);
  k.Roll(35, 16, 2, 18, 36);
  k.BreakInto(36, 36);
  k.Pad(36, h[36], 28);
  k.Strings(36, h[36], 24);
  k.BassLong(36, h[36], 44);
  k.Kick4(36, 58);
  k.Accent(36, 64);
  k.Roll(36, 0, 2, 24, 40);
  k.Roll(36, 16, 1, 40, 56);
  k.BreakInto(37, 36);

  // Mushrooms, positions 17-28: rolling bass, the second theme on the lead.
  for (int b = 37; b < 61; ++b) {
    k.Groove(b, {62, InSnare, 40, 32, 20});
    k.BassRolling(b, h[b], 48);
    k.Pad(b, h[b], 24);
    if (b >= 53) k.Strings(b, h[b], 20);
    k.Arp(b, h[b], 26, 1);
  }
  k.StringsOff(61);
  k.Accent(37, 64);
  for (int b : {45, 49, 53, 57}) {
    k.Crash(R(b), 28);
    k.Melody(b, b == 49 || b == 57 ? ThemeB2 : ThemeB, 0, 40);
  }
  k.LeadOff(R(61));
  k.Roll(60, 16, 2, 24, 48);
  k.BreakInto(61, 36);

  // Landscape, positions 29-48: brighter chords, a break in the middle.
  for (int b = 61; b < 101; ++b) {
    bool breakdown = b >= 77 && b < 85;
    if (!breakdown) {
      k.Groove(b, {62, InClap, 44, 32, 22});
      if (b < 85) k.BassOffbeat(b, h[b], 42); else k.BassRolling(b, h[b], 48);
    } else {
      k.Hats8(b, 10);
      k.BassLong(b, h[b], 26);
      k.Bells(b, h[b], 22);
    }
    k.Pad(b, h[b], breakdown ? 14 : 24);
    if (b >= 77) k.Strings(b, h[b], breakdown ? 12 : 22);
    if (!breakdown || b >= 81) k.Arp(b, h[b], breakdown ? 12 : 26, (b / 8) % 2);
  }
  k.Accent(61, 64);
  k.Melody(69, ThemeC, 0, 40);
  k.Melody(73, ThemeC2, 0, 40);
  k.Crash(R(69), 28);
  k.Crash(R(77), 28);
  k.LeadOff(R(77));
  k.Roll(83, 0, 4, 12, 28);
  k.Roll(84, 0, 2, 28, 40);
  k.Roll(84, 16, 1, 40, 56);
  k.RiserInto(R(85), 40);
  // The way back from the break: a downbeat, smaller than the picture's hits.
  k.s.Hit(R(85), ChKick, InKick, 60);
  k.Crash(R(85), 36);
  for (int b : {85, 89, 93, 97}) {
    k.Melody(b, (b / 4) % 2 ? ThemeC2 : ThemeC, 0, 40);
    k.Melody(b, (b / 4) % 2 ? ThemeC2 : ThemeC, 0, 26, InLead, ChLead2, -1, -12);
    if (b != 85) k.Crash(R(b), 28);
  }
  k.LeadOff(R(101));
  k.Roll(100, 16, 2, 24, 48);
  k.BreakInto(101, 36);

  // Title, positions 49-60 row 31: out of white into stillness; the logo lands at
  // position 53, two more flashes at 55 and 57, then the build to the greetings.
  for (int b = 101; b < 121; ++b) {
    k.Pad(b, h[b], b < 109 ? 14 : 26);
    k.Strings(b, h[b], b < 109 ? 10 : 22);
    if (b < 117) k.Bells(b, h[b], b < 109 ? 18 : 30);
    if (b >= 105) k.Arp(b, h[b], b < 109 ? 8 : 20, 0);
    if (b >= 105 && b < 117) k.BassLong(b, h[b], b < 109 ? 22 : 40);
    if (b >= 109 && b < 117) {
      k.KickHalf(b, 56);
      k.HalfSnare(b, 36);
      k.Hats8(b, 20);
    }
    if (b >= 117) {
      k.Groove(b, {60, InClap, b < 119 ? 40 : 0, 24, 0});
      k.BassOffbeat(b, h[b], 44);
    }
  }
  k.Accent(101, 56);
  for (int b : {109, 113, 117}) k.Accent(b, 64);
  k.Roll(118, 0, 4, 16, 28);
  k.Roll(119, 0, 2, 28, 40);
  k.Roll(120, 0, 2, 40, 48);
  k.Roll(120, 16, 1, 48, 60);
  k.BreakInto(121, 44);

  // Greetings, position 60 row 32 to 68 row 31: the climax, a tone higher.
  for (int b = 121; b < 137; ++b) {
    k.Groove(b, {64, InClap, 48, 34, 24});
    k.BassRolling(b, h[b], 50);
    k.Pad(b, h[b], 24);
    k.Strings(b, h[b], 22);
    k.Arp(b, h[b], 26, (b / 4) % 2);
  }
  k.Accent(121, 64);
  for (int b : {121, 125, 129, 133}) {
    const char* theme = (b - 121) / 4 % 2 ? ThemeA2 : ThemeA;
    k.Melody(b, theme, 2, 42);
    if (b >= 129) k.Melody(b, theme, 2, 28, InLead, ChLead2, -1, 12);
    if (b != 121) k.Crash(R(b), 30);
  }
  k.LeadOff(R(137));
  k.Roll(136, 16, 2, 24, 48);
  k.BreakInto(137, 36);

  // Closing, position 68 row 32 to the end: the band fades with the picture; the
  // outro, on channels the fade leaves alone, goes home to A minor and holds it
  // past the show's last frame.
  k.Accent(137, 56);
  for (int b = 137; b < 140; ++b) {
    k.Pad(b, h[b], 28);
    k.Strings(b, h[b], 20);
    k.BassLong(b, h[b], 38);
  }
  k.StringsOff(140);
  for (int v = 0; v < 3; ++v) k.Release(R(140), ChPad + v);
  k.s.Off(R(140), ChBass);
  for (int b = 137; b < Bars; ++b) {
    k.Chord3(R(b), ChOutroPad, h[b], 0, InStrings, 30);
    if (b < 142) k.Bells(b, h[b], 24, ChOutroBell);
  }
  k.s.Note(R(141), ChOutroBell, 81, InBell, 26);
  k.s.Note(R(142), ChOutroBell, 76, InBell, 20);
}

// The sustained chords duck under each kick and swell back within the beat, the
// pumping that gives the groove its breath.
void DuckUnderKick(Score& s) {
  static const double curve[8] = {0.3, 0.5, 0.65, 0.77, 0.86, 0.93, 1.0, 1.0};
  const int ducked[] = {ChPad, ChPad2, ChPad3, ChStrings, ChStrings2, ChStrings3};
  std::array<int, SongChannels> base{};
  int sinceKick = 8;
  for (int row = 0; row < s.rows; ++row) {
    if (s.At(row, ChKick).instrument == InKick) sinceKick = 0;
    for (int ch : ducked) {
      XmCell& c = s.At(row, ch);
      if (c.note == XmNoteOff) base[ch] = 0;
      else if (c.note) base[ch] = c.volume - 0x10;
      else if (c.volume) base[ch] = c.volume - 0x10;  // a swell's step
      if (base[ch] && sinceKick < 8)
        c.volume = static_cast<std::uint8_t>(0x10 + std::lround(base[ch] * curve[sinceKick]));
    }
    ++sinceKick;
  }
}

// Each beat's ticks from the stretches; a beat of 24 + n ticks plays n of its
// rows (the last, then the middle one) at one tick more, or fewer for n < 0. The
// beat before a switch gives one tick to the cue row. Returns the composed rows
// that are downbeats after a switch.
std::vector<int> SetTempo(Score& s) {
  std::vector<int> switches;
  int beat = 0;
  for (const Stretch& st : Stretches) {
    const int rem = st.ticks % st.beats;
    for (int i = 0; i < st.beats; ++i, ++beat) {
      int ticks = st.ticks / st.beats + ((i + 1) * rem / st.beats - i * rem / st.beats);
      if (st.switchAfter && i == st.beats - 1) --ticks;
      int extra = ticks - BeatTicks;
      int row = beat * BeatRows;
      if (extra != 0) s.speed[row + 7] += extra > 0 ? 1 : -1;
      if (extra > 1 || extra < -1) s.speed[row + 3] += extra > 0 ? 1 : -1;
    }
    if (st.switchAfter) switches.push_back(beat * BeatRows);
  }
  return switches;
}

// The rows as the module plays them: the composed rows with an empty cue row of
// one tick before each switch's downbeat, and the speed set wherever it changes.
Score WithCueRows(const Score& s, const std::vector<int>& switches) {
  Score out(s.rows + static_cast<int>(switches.size()));
  int to = 0;
  for (int row = 0; row < s.rows; ++row, ++to) {
    if (std::find(switches.begin(), switches.end(), row) != switches.end()) out.speed[to++] = 1;
    std::copy_n(&s.At(row, 0), SongChannels, &out.At(to, 0));
    out.speed[to] = s.speed[row];
  }
  for (int row = 0; row < out.rows; ++row) {
    if (row > 0 && out.speed[row] == out.speed[row - 1]) continue;
    XmCell& c = out.At(row, ChTempo);
    c.effect = EffectSpeed;
    c.param = static_cast<std::uint8_t>(out.speed[row]);
  }
  return out;
}

XmPattern Cut(const Score& s, int firstRow, int rows) {
  XmPattern p;
  p.rows = rows;
  auto first = s.cells.begin() + static_cast<std::ptrdiff_t>(firstRow) * SongChannels;
  p.cells.assign(first, first + static_cast<std::ptrdiff_t>(rows) * SongChannels);
  return p;
}

bool SameCells(const XmPattern& a, const XmPattern& b) {
  if (a.rows != b.rows || a.cells.size() != b.cells.size()) return false;
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    const XmCell &x = a.cells[i], &y = b.cells[i];
    if (x.note != y.note || x.instrument != y.instrument || x.volume != y.volume ||
        x.effect != y.effect || x.param != y.param)
      return false;
  }
  return true;
}

}  // namespace

XmModule ComposeShowMusic() {
  Composer k;
  Compose(k);
  DuckUnderKick(k.s);
  std::vector<int> switches = SetTempo(k.s);
  Score played = WithCueRows(k.s, switches);

  XmModule m;
  m.name = "system";
  m.channels = SongChannels;
  m.speed = SongSpeed;
  m.tempo = SongTempo;
  m.restart = 0;
  int composed = 0, row = 0;
  for (int length : PositionRows()) {
    int rows = length;  // and the cue rows inside it
    for (int sw : switches) rows += sw >= composed && sw < composed + length;
    composed += length;
    XmPattern p = Cut(played, row, rows);
    row += rows;
    std::size_t index = 0;
    while (index < m.patterns.size() && !SameCells(m.patterns[index], p)) ++index;
    if (index == m.patterns.size()) m.patterns.push_back(std::move(p));
    m.orders.push_back(static_cast<std::uint8_t>(index));
  }

  m.instruments = {SynthKick(),  SynthSnare(), SynthClap(),  SynthClosedHat(),
                   SynthOpenHat(), SynthCrash(), SynthReverseCrash(static_cast<int>(
                       RiserRows * SongSpeed * 2.5 / SongTempo * SynthRate)),
                   SynthBoom(),  SynthBass(),  SynthPad(),   SynthStrings(),
                   SynthLead(),  SynthPluck(), SynthBell(), SynthCrashWide()};
  return m;
}
