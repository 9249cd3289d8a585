#include "music/song.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/shot_plans.h"
#include "music/synth.h"

namespace {

constexpr int BeatRows = 8;
constexpr int BeatTicks = BeatRows * SongSpeed;

// Laid out by hand.
// clang-format off
enum Channel {
  ChKick, ChSnare, ChHat, ChOpenHat, ChBass, ChPad, ChPad2, ChPad3, ChArp, ChArpEcho,
  ChLead, ChLeadEcho, ChBell, ChBoom, ChCrash, ChRiser, ChStrings, ChStrings2, ChStrings3, ChLead2,
  ChTempo, ChCrashWide, ChSpare1, ChSpare2,
  ChOutroPad = SongFadedChannels, ChOutroPad2, ChOutroPad3, ChOutroBell
};
// clang-format on
static_assert(ChOutroBell + 1 == SongChannels);

// Laid out by hand.
// clang-format off
enum Instrument {
  InKick = 1, InSnare, InClap, InClosedHat, InOpenHat, InCrash, InReverseCrash, InBoom, InBass,
  InPad, InStrings, InLead, InPluck, InBell, InCrashWide
};
// clang-format on

// The song's course in bars (a bar is four beats of 8 rows, except those listed
// in BarBeats) and in stretches that each end on a moment the picture fixes: a
// flash, a portrait's entry or a scene switch. A stretch's ticks are what the
// picture gives it; its beats share them as evenly as whole ticks allow.
constexpr int Bars = 128;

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
// After the logo and the picture have grown into white, one short beat (16
// ticks) is all the white gets before the next scene: a held breath, not a wait.
// Laid out by hand.
// clang-format off
constexpr Stretch Stretches[] = {
    {8, 200, false}, {16, 390, false}, {17, 410, false}, {1, 16, true},    // logo
    {10, 251, false}, {16, 400, false}, {16, 400, false}, {22, 528, true},  // credits
    {16, 400, false}, {16, 380, false}, {1, 16, true},                     // picture
    {96, 2304, true},                                                      // mushrooms
    {104, 2496, true},                                                     // landscape
    {32, 781, false}, {16, 395, false}, {16, 395, false}, {8, 192, true},  // title
    {64, 1536, true},                                                      // greetings
    {28, 672, false}};                                                     // closing
// clang-format on

// Beats per bar: the five-beat bar in which the logo grows into white (9), the
// single beats of white before the credits (10) and the mushrooms (36), the
// half bar that opens the credits (11) and the fill that closes them (27).
std::vector<int> BarBeats() {
  std::vector<int> beats(Bars, 4);
  beats[9] = 5;
  beats[10] = 1;
  beats[11] = 2;
  beats[27] = 2;
  beats[36] = 1;
  return beats;
}

// The 3D scenes cut to a new view on downbeats, in shots of one, two or four
// bars (models/shot_plans.h): each of those downbeats carries the picture's hit.

// Rows of each order position, counted without the cue rows; the cues fall on
// bar lines.
std::vector<int> PositionRows() {
  std::vector<int> rows = {64,  128, 64, 72, 8,                                 // 0-4 logo
                           80,  64,  64, 64, 64, 64, 64, 48,                    // 5-12 credits
                           128, 64,  64, 8};                                    // 13-16 picture
  rows.insert(rows.end(), 12, 64);                                              // 17-28 mushrooms
  for (int i = 0; i < 20; ++i) rows.push_back(i % 3 == 0 && i < 18 ? 64 : 32);  // 29-48 landscape
  rows.insert(rows.end(), 6, 64);                                               // 49-54 title
  rows.insert(rows.end(), 5, 32);                                               // 55-59 title's flashes and build
  rows.insert(rows.end(), 12, 64);                                              // 60-71
  return rows;
}

// Stereo placement, 0 left .. 255 right (128 centre): the chords and echoes wide,
// the low end in the middle.
constexpr std::array<int, SongChannels> ChannelPan = {128, 104, 224, 32,  128, 8,   40,  248, 24,  232,
                                                      104, 240, 216, 128, 224, 200, 16,  216, 240, 16,
                                                      128, 32,  128, 128, 24,  128, 232, 200};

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
  int bass;                // midi note for the bass line
  std::array<int, 3> pad;  // close voicing around middle C
};

const Chord Am{45, {57, 60, 64}}, F{41, {57, 60, 65}}, C{36, {55, 60, 64}}, G{43, {55, 59, 62}}, Dm{38, {57, 62, 65}},
    E{40, {56, 59, 64}}, Em{40, {55, 59, 64}}, Fmaj7{41, {57, 60, 64}}, Em7{40, {55, 59, 62}}, Dm7{38, {57, 60, 65}};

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
      if (text[i] == '#') {
        ++pc;
        ++i;
      }
      if (text[i] == 'b') {
        --pc;
        ++i;
      }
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
// The hook over the logo's hold: a rising pluck figure that answers itself.
const char* Hook =
    "A5:2 E5:2 A5:2 C6:4 B5:2 A5:2 G5:2 | E5:8 -:8 |"
    "A5:2 E5:2 A5:2 C6:4 D6:2 C6:2 B5:2 | G5:8 -:8";
const char* Hook2 =
    "A5:2 E5:2 A5:2 C6:4 B5:2 A5:2 G5:2 | F5:8 A5:8 |"
    "G5:2 E5:2 G5:2 C6:4 B5:2 G5:2 E5:2 | G#5:8 B5:8 -:4";
const char* ThemeBRest =
    "D5:2 -:1 D5:1 F5:2 A5:3 G5:3 F5:2 E5:2 | E5:3 C5:3 A4:4 -:2 E5:2 C5:2 |"
    "F5:2 -:1 F5:1 A5:2 C6:3 A5:3 G5:2 F5:2 | -:16";
const char* ThemeC = "A5:6 G5:2 F5:4 E5:4 | D5:6 E5:2 G5:8 | B5:6 A5:2 G5:4 E5:4 | A5:12 -:4";
const char* ThemeC2 = "A5:6 G5:2 F5:4 E5:4 | D5:6 E5:2 G5:8 | B5:6 A5:2 G5:4 B5:4 | A5:4 C6:4 B5:4 E5:4";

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
  // A fixed event the picture reaches gradually (a pulse, a growth into white,
  // a portrait setting off): kick, boom and crash, but quietly, the end of a
  // build rather than a blow, so that the loudest hits stay with the cuts.
  void SoftAccent(int bar, int vol) {
    int row = Row(bar);
    s.Hit(row, ChKick, InKick, vol);
    s.Hit(row, ChBoom, InBoom, vol / 2);
    s.Hit(row, ChCrash, InCrash, vol * 3 / 4);
  }
  // The hits of a 3D scene's cuts that fall in [first, last), the scene
  // starting at bar `scene` and cut by `plan`, each after a break of its own
  // (but for the scene's first, which its switch prepares).
  template <std::size_t N>
  void CutAccents(int scene, const std::array<int, N>& plan, int first, int last, int vol) {
    int b = scene;
    for (std::size_t j = 0; j < N && b < last; b += plan[j++]) {
      if (b < first) continue;
      if (b > scene) BreakInto(b, vol / 2);
      Accent(b, vol);
    }
  }
  void Crash(int row, int vol) { s.Hit(row, ChCrash, InCrash, vol); }
  // The last half beat before a big downbeat falls silent but for the chords, and
  // a swell (unless riserVol is 0) ends into that silence, so that the hit after
  // it stands out.
  void BreakInto(int bar, int riserVol) {
    const int at = Row(bar) - 4;
    for (int r = at; r < Row(bar); ++r)
      for (int ch : {ChKick, ChSnare, ChHat, ChOpenHat, ChArp, ChArpEcho, ChBass, ChLead, ChLeadEcho, ChLead2})
        s.At(r, ch) = XmCell{};
    for (int ch : {ChArp, ChArpEcho, ChBass, ChLead, ChLeadEcho, ChLead2}) s.Off(at, ch);
    // A cymbal still ringing from the beat before would fill the silence.
    for (int ch : {ChCrash, ChCrashWide, ChBoom}) s.Off(at, ch);
    for (int v = 0; v < 3; ++v) {  // bright, and slow to release: silenced at once
      s.Volume(at, ChStrings + v, 0);
      held[ChStrings + v] = 0;
    }
    if (riserVol) RiserInto(at, riserVol);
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
        s.Note(Row(bar, b * 8 + k * 2), ChBass, c.bass + (k == 3 && b == 3 ? 12 : 0), InBass, vol - (k == 1 ? 0 : 8));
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
    std::array<int, 5> tones = {c.pad[0] + 12, c.pad[1] + 12, c.pad[2] + 12, c.pad[0] + 24, c.pad[1] + 24};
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
  void Melody(int bar, const char* text, int transpose, int vol, int instrument = InLead, int ch = ChLead,
              int echoCh = ChLeadEcho, int octave = 0) {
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
  add({Am, F, Am, F, C, G, Am, F, C, E, F}, 1);        // 0-10 logo
  add({Am, F, G}, 1);                                  // 11-13 credits
  add({Am, F, C, G}, 3);                               // 14-25
  add({F, G}, 1);                                      // 26-27
  add({Dm, Am, F, E}, 2);                              // 28-35 picture
  add({Am}, 1);                                        // 36
  add({Dm, Am, F, E}, 6);                              // 37-60 mushrooms
  add({F, G, Em, Am}, 6);                              // 61-84 landscape
  add({F, G}, 1);                                      // 85-86
  add({Fmaj7, Fmaj7, Em7, Em7, Dm7, Dm7, Am, Am}, 1);  // 87-94 title
  add({F, G, Em, Am}, 2);                              // 95-102
  add({F, E}, 1);                                      // 103-104
  const Chord Bm = Up(Am, 2), Gmaj{43, {55, 59, 62}}, D{38, {57, 62, 66}}, A = Up(G, 2);
  add({Bm, Gmaj, D, A}, 4);           // 105-120 greetings
  add({Am, F, C, E, Am, Am, Am}, 1);  // 121-127 closing
  return h;
}

void Compose(Composer& k) {
  const std::vector<Chord> h = Harmony();
  auto R = [&k](int bar, int row = 0) { return k.Row(bar, row); };

  // The logo, positions 0-4. Black until tick 200: the pads swell out of silence
  // into the first flash, the show's first hit. The logo then stands still and
  // the music stays soft under it, building (a riser, a roll) into its pulse at
  // 590 and again into the white at 1000, which the picture reaches by growing:
  // those two land gently. The one beat of white is a held breath, and the hit
  // falls on the credits' first frame. The song loops back here, so whatever
  // the closing left sounding stops.
  for (int ch : {ChBass, ChStrings, ChStrings2, ChStrings3, ChLead, ChLeadEcho, ChLead2, ChOutroPad, ChOutroPad2,
                 ChOutroPad3, ChOutroBell})
    k.s.Off(R(0), ch);
  k.Pad(0, h[0], 4);
  k.Pad(1, h[1], 10);
  k.PadSwell(0, 2, 4, 26);
  k.s.Note(R(1), ChBell, 76, InBell, 14);
  k.s.Note(R(1, 16), ChBell, 72, InBell, 18);
  k.RiserInto(R(2), 30);
  // From the first flash a steady kick, soft, and a pluck hook over the hold.
  for (int b = 2; b < 10; ++b) {
    k.Pad(b, h[b], b < 6 ? 16 : 24);
    if (b < 6) k.Bells(b, h[b], 16);
    if (b >= 3) k.Arp(b, h[b], b < 6 ? 10 : 18, 0);
    if (b >= 4) k.Hats8(b, b < 6 ? 8 : 14);
    if (b < 9) k.Kick4(b, b < 6 ? 28 : 32);
    if (b >= 6) k.BassLong(b, h[b], 30);
  }
  k.Melody(2, Hook, 0, 28, InPluck);
  k.Melody(6, Hook2, 0, 30, InPluck);
  k.Accent(2, 62);
  k.Roll(5, 16, 4, 8, 20);
  k.BreakInto(6, 24);
  k.SoftAccent(6, 34);
  k.Kick4(9, 32);
  k.Roll(9, 8, 4, 10, 20);
  k.Roll(9, 24, 2, 20, 28);
  k.Roll(9, 32, 1, 28, 34);
  k.BreakInto(10, 30);
  k.SoftAccent(10, 40);
  k.Pad(10, h[10], 20);
  k.s.Off(R(10), ChBass);
  k.BreakInto(11, 0);  // the white's beat is the swell's end, not a new one

  // Credits, positions 5-12: the switch is the hit, then a groove that keeps
  // its accents small, since the picture has no sudden change to give them:
  // each portrait sets off on a downbeat with its phrase of the lead.
  for (int b = 11; b < 28; ++b) {
    k.Groove(b, {48, InClap, b == 11 ? 0 : 34, 26, b >= 14 ? 16 : 0});
    k.BassOffbeat(b, h[b], 40);
    k.Pad(b, h[b], 26);
    k.Arp(b, h[b], 24, 0);
  }
  k.Accent(11, 64);
  for (int b : {14, 18, 22}) k.SoftAccent(b, 36);
  k.Melody(14, ThemeA, 0, 40);
  k.Melody(18, ThemeA2, 0, 40);
  k.Melody(22, ThemeA, 0, 40);
  k.BreakInto(14, 22);
  k.BreakInto(18, 22);
  k.BreakInto(22, 22);
  k.LeadOff(R(26));
  k.Roll(27, 0, 2, 24, 44);
  k.BreakInto(28, 40);

  // The picture, positions 13-16: its switch is the hit; then half time, bells
  // carry the next theme, building into its pulse at bar 32 and its growth into
  // white at bar 36, both landing gently; the hit comes with the mushrooms.
  for (int b = 28; b < 36; ++b) {
    k.KickHalf(b, 32);
    k.HalfSnare(b, 18);
    k.Hats8(b, 10);
    k.BassLong(b, h[b], 30);
    k.Pad(b, h[b], 16);
    k.Strings(b, h[b], 12);
  }
  // The lead over the picture's hold, resting in the roll before its white.
  k.Melody(28, ThemeB, 0, 34);
  k.Melody(32, ThemeBRest, 0, 34);
  k.Melody(28, ThemeB, -12, 22, InBell, ChBell, -1);
  k.Melody(32, ThemeB2, -12, 22, InBell, ChBell, -1);
  k.Accent(28, 64);
  k.RiserInto(R(32), 24);
  k.BreakInto(32, 24);
  k.SoftAccent(32, 34);
  k.Roll(35, 0, 4, 10, 20);
  k.Roll(35, 16, 2, 20, 32);
  k.BreakInto(36, 28);
  k.SoftAccent(36, 40);
  k.Pad(36, h[36], 24);
  k.Strings(36, h[36], 20);
  k.BreakInto(37, 0);

  // Mushrooms, positions 17-28: rolling bass, the second theme on the lead; the
  // picture cuts every two bars and the hit is there.
  for (int b = 37; b < 61; ++b) {
    k.Groove(b, {52, InSnare, 30, 28, 16});
    k.BassRolling(b, h[b], 46);
    k.Pad(b, h[b], 24);
    if (b >= 53) k.Strings(b, h[b], 20);
    k.Arp(b, h[b], 24, 1);
  }
  k.StringsOff(61);
  // The lead from the first bars, an octave down, then up where the strings join.
  for (int b : {37, 41}) k.Melody(b, b == 41 ? ThemeB2 : ThemeB, -12, 38);
  for (int b : {45, 49, 53, 57}) k.Melody(b, b == 49 || b == 57 ? ThemeB2 : ThemeB, 0, 40);
  k.LeadOff(R(61));
  k.Roll(60, 16, 2, 22, 44);
  k.CutAccents(37, MushroomShotBars, 37, 61, 60);

  // Landscape, positions 29-48: brighter chords; a calm over the sea by night
  // (bars 73-80, the picture still cutting on its bars, the hits soft), and the
  // music's return on a cut at bar 81.
  for (int b = 61; b < 87; ++b) {
    bool calm = b >= 73 && b < 81;
    if (!calm) {
      k.Groove(b, {52, InClap, 36, 28, 18});
      if (b < 81)
        k.BassOffbeat(b, h[b], 42);
      else
        k.BassRolling(b, h[b], 48);
    } else {
      k.Hats8(b, 10);
      k.BassLong(b, h[b], 26);
      k.Bells(b, h[b], 22);
    }
    k.Pad(b, h[b], calm ? 14 : 24);
    if (b >= 73) k.Strings(b, h[b], calm ? 12 : 22);
    if (!calm || b >= 77) k.Arp(b, h[b], calm ? 12 : 24, (b / 8) % 2);
  }
  k.Melody(65, ThemeC, 0, 40);
  k.Melody(69, ThemeC2, 0, 40);
  k.LeadOff(R(73));
  k.Roll(79, 0, 4, 12, 28);
  k.Roll(80, 0, 2, 28, 40);
  k.Roll(80, 16, 1, 40, 56);
  k.RiserInto(R(81), 40);
  for (int b : {81, 85}) {
    k.Melody(b, b == 85 ? ThemeC2 : ThemeC, 0, 40);
    k.Melody(b, b == 85 ? ThemeC2 : ThemeC, 0, 26, InLead, ChLead2, -1, -12);
  }
  k.LeadOff(R(87));
  k.Roll(86, 16, 2, 24, 48);
  k.BreakInto(61, 36);
  k.BreakInto(81, 40);
  k.CutAccents(61, LandscapeShotBars, 61, 73, 60);
  k.CutAccents(61, LandscapeShotBars, 73, 81, 30);  // the calm: the cuts still heard, not struck
  k.CutAccents(61, LandscapeShotBars, 81, 87, 64);

  // Title, positions 49-60 row 31: out of white into stillness; the logo lands
  // with the first flash at bar 95, two more flashes at 99 and 103, then two
  // bars of build to the greetings.
  for (int b = 87; b < 105; ++b) {
    k.Pad(b, h[b], b < 95 ? 14 : 26);
    k.Strings(b, h[b], b < 95 ? 10 : 22);
    if (b < 103) k.Bells(b, h[b], b < 95 ? 18 : 28);
    if (b >= 91) k.Arp(b, h[b], b < 95 ? 8 : 20, 0);
    if (b >= 91 && b < 103) k.BassLong(b, h[b], b < 95 ? 22 : 38);
    // A light beat under the tunnel before the name lands.
    if (b >= 89 && b < 95) k.Hats8(b, 12);
    if (b >= 91 && b < 95) k.KickHalf(b, 30);
    if (b >= 95 && b < 103) {
      k.KickHalf(b, 44);
      k.HalfSnare(b, 28);
      k.Hats8(b, 18);
    }
    if (b >= 103) {
      k.Groove(b, {50, InClap, 32, 22, 0});
      k.BassOffbeat(b, h[b], 40);
    }
  }
  k.BreakInto(87, 36);
  k.Accent(87, 60);
  for (int b : {95, 99, 103}) {
    k.BreakInto(b, 36);
    k.Accent(b, 64);
  }
  k.Roll(103, 0, 4, 16, 28);
  k.Roll(104, 0, 2, 28, 44);
  k.Roll(104, 16, 1, 44, 60);

  // Greetings, position 60 row 32 to 68 row 31: the climax, a tone higher; a
  // panel lands on every second downbeat.
  for (int b = 105; b < 121; ++b) {
    k.Groove(b, {54, InClap, 38, 30, 20});
    k.BassRolling(b, h[b], 48);
    k.Pad(b, h[b], 24);
    k.Strings(b, h[b], 22);
    k.Arp(b, h[b], 24, (b / 4) % 2);
  }
  for (int b : {105, 109, 113, 117}) {
    const char* theme = (b - 105) / 4 % 2 ? ThemeA2 : ThemeA;
    k.Melody(b, theme, 2, 42);
    if (b >= 113) k.Melody(b, theme, 2, 28, InLead, ChLead2, -1, 12);
  }
  k.LeadOff(R(121));
  k.Roll(120, 16, 2, 24, 48);
  k.BreakInto(105, 44);
  k.CutAccents(105, GreetingsShotBars, 105, 121, 62);

  // Closing, position 68 row 32 to the end: the band fades with the picture; the
  // outro, on channels the fade leaves alone, goes home to A minor, is released
  // in bar 126 and has died away half a second before the show's last frame.
  k.BreakInto(121, 36);
  k.Accent(121, 60);
  for (int b = 121; b < 124; ++b) {
    k.Pad(b, h[b], 28);
    k.Strings(b, h[b], 20);
    k.BassLong(b, h[b], 38);
  }
  k.StringsOff(124);
  for (int v = 0; v < 3; ++v) k.Release(R(124), ChPad + v);
  k.s.Off(R(124), ChBass);
  for (int b = 121; b < 126; ++b) {
    k.Chord3(R(b), ChOutroPad, h[b], 0, InStrings, 30);
    if (b < 124) k.Bells(b, h[b], 24, ChOutroBell);
  }
  k.s.Note(R(124), ChOutroBell, 81, InBell, 22);
  k.s.Note(R(125), ChOutroBell, 76, InBell, 16);
  // Released two beats into bar 126, the chord dies away within the show.
  for (int v = 0; v < 3; ++v) k.Release(R(126, 16), ChOutroPad + v);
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
      if (c.note == XmNoteOff)
        base[ch] = 0;
      else if (c.note)
        base[ch] = c.volume - 0x10;
      else if (c.volume)
        base[ch] = c.volume - 0x10;  // a swell's step
      if (base[ch] && sinceKick < 8)
        c.volume = static_cast<std::uint8_t>(0x10 + std::lround(base[ch] * curve[sinceKick]));
    }
    ++sinceKick;
  }
}

// The low end kept below the lead: bass, boom and kick a step down
// everywhere, the lead and the arpeggio a step up, so that most of the energy
// lies above 120 Hz and the tune carries on small speakers.
void LightenLowEnd(Score& s) {
  constexpr std::pair<int, int> Percent[] = {{ChBass, 50},      {ChBoom, 60},   {ChKick, 72}, {ChLead, 125},
                                             {ChLeadEcho, 125}, {ChLead2, 125}, {ChArp, 125}, {ChArpEcho, 125}};
  for (int row = 0; row < s.rows; ++row)
    for (auto [ch, percent] : Percent) {
      XmCell& c = s.At(row, ch);
      if (c.volume >= 0x10 && c.volume <= 0x50)
        c.volume = static_cast<std::uint8_t>(0x10 + std::min(64, (c.volume - 0x10) * percent / 100));
    }
}

// Each beat's ticks from the stretches; a beat of 24 + n ticks plays n of its
// rows (the last, then the middle one, ...) at one tick more, or fewer for n < 0. The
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
      // One tick more or less per row, the last row first, then the middle,
      // round again if a beat is far from 24 ticks (the short beats of white).
      static const int order[BeatRows] = {7, 3, 5, 1, 6, 2, 4, 0};
      const int extra = ticks - BeatTicks, step = extra > 0 ? 1 : -1;
      const int row = beat * BeatRows;
      for (int k = 0; k < std::abs(extra); ++k) s.speed[row + order[k % BeatRows]] += step;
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
    if (x.note != y.note || x.instrument != y.instrument || x.volume != y.volume || x.effect != y.effect ||
        x.param != y.param)
      return false;
  }
  return true;
}

}  // namespace

XmModule ComposeShowMusic() {
  Composer k;
  Compose(k);
  DuckUnderKick(k.s);
  LightenLowEnd(k.s);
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

  m.instruments = {SynthKick(),
                   SynthSnare(),
                   SynthClap(),
                   SynthClosedHat(),
                   SynthOpenHat(),
                   SynthCrash(),
                   SynthReverseCrash(static_cast<int>(RiserRows * SongSpeed * 2.5 / SongTempo * SynthRate)),
                   SynthBoom(),
                   SynthBass(),
                   SynthPad(),
                   SynthStrings(),
                   SynthLead(),
                   SynthPluck(),
                   SynthBell(),
                   SynthCrashWide()};
  return m;
}
