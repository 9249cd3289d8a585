#include "music/song.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "music/synth.h"

namespace {

// One bar is half a pattern: 32 rows, four beats of 8 rows.
constexpr int BarRows = 32;
constexpr int Bars = SongPositions * SongRows / BarRows;

enum Channel {
  ChKick, ChSnare, ChHat, ChOpenHat, ChBass, ChPad, ChPad2, ChPad3, ChArp, ChArpEcho,
  ChLead, ChLeadEcho, ChBell, ChBoom, ChCrash, ChRiser, ChStrings, ChStrings2, ChStrings3, ChLead2
};

enum Instrument {
  InKick = 1, InSnare, InClap, InClosedHat, InOpenHat, InCrash, InReverseCrash, InBoom, InBass,
  InPad, InStrings, InLead, InPluck, InBell
};

// The reverse crash fills 31 rows, so started on row 33 it ends on the next downbeat.
constexpr int RiserRows = 31;

// Stereo placement, 0 left .. 255 right (128 centre).
constexpr std::array<int, SongChannels> ChannelPan = {
    128, 128, 168, 96, 128, 80, 128, 176, 72, 192, 120, 150, 160, 128, 140, 116, 60, 128, 196, 100};

constexpr int EffectPanning = 0x08;

int XmNote(int midi) { return midi - 11; }  // midi 60 (C4) is XM note 49

struct Score {
  std::vector<XmCell> cells = std::vector<XmCell>(static_cast<std::size_t>(Bars) * BarRows * SongChannels);

  XmCell& At(int row, int ch) { return cells[static_cast<std::size_t>(row) * SongChannels + ch]; }

  // A note with its instrument and volume (0..64); the channel's pan goes with it
  // because a new instrument resets the pan to the sample's.
  void Note(int row, int ch, int midi, int instrument, int volume) {
    if (row < 0 || row >= Bars * BarRows) return;
    XmCell& c = At(row, ch);
    c.note = static_cast<std::uint8_t>(XmNote(midi));
    c.instrument = static_cast<std::uint8_t>(instrument);
    c.volume = static_cast<std::uint8_t>(0x10 + std::clamp(volume, 0, 64));
    c.effect = EffectPanning;
    c.param = static_cast<std::uint8_t>(ChannelPan[ch]);
  }
  void Hit(int row, int ch, int instrument, int volume) { Note(row, ch, 60, instrument, volume); }
  void Off(int row, int ch) {
    if (row < 0 || row >= Bars * BarRows) return;
    XmCell& c = At(row, ch);
    if (c.note == 0) c.note = XmNoteOff;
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
  Score s;
  std::array<int, SongChannels> held{};  // sustained note per channel, 0 none

  static int Row(int bar, int row = 0) { return bar * BarRows + row; }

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
    for (int b = 0; b < 4; ++b) s.Hit(Row(bar, b * 8), ChKick, InKick, vol);
  }
  void KickHalf(int bar, int vol) {
    s.Hit(Row(bar, 0), ChKick, InKick, vol);
    s.Hit(Row(bar, 20), ChKick, InKick, vol * 3 / 4);
  }
  void Backbeat(int bar, int instrument, int vol) {
    s.Hit(Row(bar, 8), ChSnare, instrument, vol);
    s.Hit(Row(bar, 24), ChSnare, instrument, vol);
  }
  void HalfSnare(int bar, int vol) { s.Hit(Row(bar, 16), ChSnare, InSnare, vol); }
  void Hats16(int bar, int vol) {
    for (int r = 0; r < BarRows; r += 2) {
      int accent = (r % 8 == 4) ? vol : (r % 4 == 2 ? vol * 2 / 3 : vol / 2);
      s.Hit(Row(bar, r), ChHat, InClosedHat, accent);
    }
  }
  void Hats8(int bar, int vol) {
    for (int r = 4; r < BarRows; r += 8) s.Hit(Row(bar, r), ChHat, InClosedHat, vol);
  }
  void OpenHats(int bar, int vol) {
    for (int r = 4; r < BarRows; r += 8) s.Hit(Row(bar, r), ChOpenHat, InOpenHat, vol);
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
    int n = (BarRows - from + step - 1) / step;
    for (int i = 0; i < n; ++i) {
      int vol = vol0 + (vol1 - vol0) * i / std::max(1, n - 1);
      s.Hit(Row(bar, from + i * step), ChSnare, InSnare, vol);
    }
  }
  // Boom and crash on the downbeat the picture flashes on.
  void Accent(int row, int boomVol, int crashVol) {
    s.Hit(row, ChBoom, InBoom, boomVol);
    s.Hit(row, ChCrash, InCrash, crashVol);
  }
  void Crash(int row, int vol) { s.Hit(row, ChCrash, InCrash, vol); }
  // A reversed cymbal swelling into `row`.
  void RiserInto(int row, int vol) { s.Hit(row - RiserRows, ChRiser, InReverseCrash, vol); }

  // ---- bass
  void BassLong(int bar, const Chord& c, int vol) {
    held[ChBass] = 0;
    s.Note(Row(bar), ChBass, c.bass, InBass, vol);
  }
  void BassOffbeat(int bar, const Chord& c, int vol) {
    for (int b = 0; b < 4; ++b) {
      s.Off(Row(bar, b * 8), ChBass);
      s.Note(Row(bar, b * 8 + 4), ChBass, c.bass + (b % 2 ? 12 : 0), InBass, vol);
    }
    held[ChBass] = 0;
  }
  // Three sixteenths after each kick, the classic rolling line.
  void BassRolling(int bar, const Chord& c, int vol) {
    for (int b = 0; b < 4; ++b) {
      s.Off(Row(bar, b * 8), ChBass);
      for (int k = 1; k < 4; ++k)
        s.Note(Row(bar, b * 8 + k * 2), ChBass, c.bass + (k == 3 && b == 3 ? 12 : 0), InBass,
               vol - (k == 1 ? 0 : 8));
    }
    held[ChBass] = 0;
  }

  // ---- chords
  void Pad(int bar, const Chord& c, int vol) {
    for (int v = 0; v < 3; ++v) Hold(Row(bar), ChPad + v, c.pad[v], InPad, vol);
  }
  void PadOff(int bar) {
    for (int v = 0; v < 3; ++v) Release(Row(bar), ChPad + v);
  }
  void Strings(int bar, const Chord& c, int vol) {
    for (int v = 0; v < 3; ++v) Hold(Row(bar), ChStrings + v, c.pad[v] + 12, InStrings, vol);
  }
  void StringsOff(int bar) {
    for (int v = 0; v < 3; ++v) Release(Row(bar), ChStrings + v);
  }

  // Plucked sixteenths over the chord, echoed three rows later on the other side.
  void Arp(int bar, const Chord& c, int vol, int shape) {
    static const int shapes[2][16] = {{0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 4, 3, 2, 1},
                                      {0, 2, 1, 3, 2, 4, 3, 1, 0, 2, 1, 3, 4, 2, 3, 1}};
    std::array<int, 5> tones = {c.pad[0] + 12, c.pad[1] + 12, c.pad[2] + 12, c.pad[0] + 24,
                                c.pad[1] + 24};
    for (int i = 0; i < 16; ++i) {
      int midi = tones[shapes[shape][i]];
      int accent = (i % 4 == 0) ? vol : vol * 3 / 4;
      s.Note(Row(bar, i * 2), ChArp, midi, InPluck, accent);
      s.Note(Row(bar, i * 2 + 3), ChArpEcho, midi, InPluck, accent * 2 / 5);
    }
  }
  // Slow bell figure on the chord tones.
  void Bells(int bar, const Chord& c, int vol) {
    static const int rows[4] = {0, 6, 12, 20};
    static const int pick[4] = {2, 1, 0, 1};
    for (int i = 0; i < 4; ++i) s.Note(Row(bar, rows[i]), ChBell, c.pad[pick[i]] + 12, InBell, vol - i * 4);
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
      if (echoCh >= 0) s.Note(row + 6, echoCh, midi, instrument, vol * 2 / 5);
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
  add({Am, F, C, G, Am, F, C, G, F, E}, 1);                          // 0-9 intro
  add({Am, F, C, G}, 4);                                             // 10-25 credits
  add({Dm, Am, F, E}, 2);                                            // 26-33 picture
  add({Dm, Am, F, E}, 6);                                            // 34-57 mushrooms
  add({F, G, Em, Am}, 10);                                           // 58-97 landscape
  add({Fmaj7, Fmaj7, Em7, Em7, Dm7, Dm7, Am, Am}, 2);                // 98-113 title
  add({F, G, Em, Am, F, G, E}, 1);                                   // 114-120
  const Chord Bm = Up(Am, 2), Gmaj{43, {55, 59, 62}}, D{38, {57, 62, 66}}, A = Up(G, 2);
  add({Bm, Gmaj, D, A}, 4);                                          // 121-136 greetings
  add({Am, F, C, G, Am, F, C, G, Am}, 1);                            // 137-145 closing
  return h;
}

void Compose(Composer& k) {
  const std::vector<Chord> h = Harmony();
  auto R = [](int bar, int row = 0) { return Composer::Row(bar, row); };

  // Intro, positions 0-4: the logo is dark, then flashes at positions 1 and 3. The
  // song loops back here, so whatever the closing left sounding stops.
  for (int ch : {ChBass, ChStrings, ChStrings2, ChStrings3, ChLead, ChLeadEcho, ChLead2})
    k.s.Off(R(0), ch);
  for (int b = 0; b < 10; ++b) {
    k.Pad(b, h[b], b < 2 ? 22 : 30);
    if (b >= 2) k.Arp(b, h[b], b < 6 ? 20 : 26, 0);
    if (b < 6) k.Bells(b, h[b], 30);
    if (b >= 4) k.Hats8(b, b < 6 ? 14 : 22);
    if (b >= 6 && b < 8) k.KickHalf(b, 52);
    if (b >= 6) k.BassLong(b, h[b], 40);
    if (b >= 8) k.Kick4(b, 56);
  }
  k.Accent(R(2), 64, 40);
  k.Accent(R(6), 64, 44);
  k.Roll(8, 16, 4, 16, 28);
  k.Roll(9, 0, 2, 28, 44);
  k.Roll(9, 16, 1, 44, 56);
  k.RiserInto(R(10), 36);

  // Credits, positions 5-12: the groove; the lead comes in with the first portrait.
  for (int b = 10; b < 26; ++b) {
    k.Groove(b, {60, InClap, 44, 32, b >= 14 ? 22 : 0});
    k.BassOffbeat(b, h[b], 42);
    k.Pad(b, h[b], 26);
    k.Arp(b, h[b], 26, 0);
  }
  k.Accent(R(10), 64, 48);
  k.Melody(14, ThemeA, 0, 40);
  k.Melody(18, ThemeA2, 0, 40);
  k.Melody(22, ThemeA, 0, 40);
  for (int b : {14, 18, 22}) k.Crash(R(b), 40);
  k.s.Off(R(26), ChLead);
  k.s.Off(R(26) + 6, ChLeadEcho);
  k.Roll(25, 16, 2, 24, 48);
  k.RiserInto(R(26), 36);

  // The picture, positions 13-16: half time, bells carry the next theme.
  for (int b = 26; b < 34; ++b) {
    k.KickHalf(b, 56);
    k.HalfSnare(b, 40);
    k.Hats8(b, 20);
    k.BassLong(b, h[b], 44);
    k.Pad(b, h[b], 24);
    k.Strings(b, h[b], 20);
  }
  k.Melody(26, ThemeB, -12, 40, InBell, ChBell, -1);
  k.Melody(30, ThemeB2, -12, 40, InBell, ChBell, -1);
  k.Accent(R(26), 64, 48);
  k.Accent(R(30), 64, 44);
  k.Roll(33, 0, 2, 20, 40);
  k.Roll(33, 16, 1, 40, 56);
  k.RiserInto(R(34), 40);

  // Mushrooms, positions 17-28: rolling bass, the second theme on the lead.
  for (int b = 34; b < 58; ++b) {
    k.Groove(b, {62, InSnare, 40, 32, 20});
    k.BassRolling(b, h[b], 48);
    k.Pad(b, h[b], 24);
    if (b >= 50) k.Strings(b, h[b], 20);
    k.Arp(b, h[b], 26, 1);
  }
  k.StringsOff(58);
  k.Accent(R(34), 64, 48);
  for (int b : {42, 46, 50, 54}) {
    k.Crash(R(b), 40);
    k.Melody(b, b == 46 || b == 54 ? ThemeB2 : ThemeB, 0, 40);
  }
  k.LeadOff(R(58));
  k.Roll(57, 16, 2, 24, 48);
  k.RiserInto(R(58), 36);

  // Landscape, positions 29-48: brighter chords, a break in the middle.
  for (int b = 58; b < 98; ++b) {
    bool breakdown = b >= 74 && b < 82;
    if (!breakdown) {
      k.Groove(b, {62, InClap, 44, 32, 22});
      if (b < 82) k.BassOffbeat(b, h[b], 42); else k.BassRolling(b, h[b], 48);
    } else {
      k.Hats8(b, 18);
      k.BassLong(b, h[b], 40);
      k.Bells(b, h[b], 32);
    }
    k.Pad(b, h[b], 24);
    if (b >= 74) k.Strings(b, h[b], 22);
    if (!breakdown || b >= 78) k.Arp(b, h[b], breakdown ? 18 : 26, (b / 8) % 2);
  }
  k.Accent(R(58), 64, 48);
  k.Melody(66, ThemeC, 0, 40);
  k.Melody(70, ThemeC2, 0, 40);
  k.Crash(R(66), 40);
  k.Crash(R(74), 44);
  k.LeadOff(R(74));
  k.Roll(80, 0, 4, 14, 28);
  k.Roll(81, 0, 2, 28, 40);
  k.Roll(81, 16, 1, 40, 56);
  k.RiserInto(R(82), 40);
  k.Accent(R(82), 56, 48);
  for (int b : {82, 86, 90, 94}) {
    k.Melody(b, (b / 4) % 2 ? ThemeC2 : ThemeC, 0, 40);
    k.Melody(b, (b / 4) % 2 ? ThemeC2 : ThemeC, 0, 26, InLead, ChLead2, -1, -12);
    k.Crash(R(b), 40);
  }
  k.LeadOff(R(98));
  k.Roll(97, 16, 2, 24, 48);
  k.RiserInto(R(98), 36);

  // Title, positions 49-60 row 31: out of white into stillness; the logo lands at
  // position 53, two more flashes at 55 and 57, then the build to the greetings.
  for (int b = 98; b < 121; ++b) {
    k.Pad(b, h[b], 26);
    k.Strings(b, h[b], b < 106 ? 18 : 22);
    if (b < 114) k.Bells(b, h[b], 30);
    if (b >= 102) k.Arp(b, h[b], b < 106 ? 14 : 20, 0);
    if (b < 114) k.BassLong(b, h[b], 40);
    if (b >= 106 && b < 114) {
      k.KickHalf(b, 56);
      k.HalfSnare(b, 36);
      k.Hats8(b, 20);
    }
    if (b >= 114) {
      k.Groove(b, {60, InClap, b < 118 ? 40 : 0, 24, 0});
      k.BassOffbeat(b, h[b], 44);
    }
  }
  k.Accent(R(98), 48, 36);
  k.Accent(R(106), 64, 52);
  k.Accent(R(110), 64, 48);
  k.Accent(R(114), 64, 48);
  k.Roll(118, 0, 4, 16, 28);
  k.Roll(119, 0, 2, 28, 40);
  k.Roll(120, 0, 2, 40, 48);
  k.Roll(120, 16, 1, 48, 60);
  k.RiserInto(R(121), 44);

  // Greetings, position 60 row 32 to 68 row 31: the climax, a tone higher.
  for (int b = 121; b < 137; ++b) {
    k.Groove(b, {64, InClap, 48, 34, 24});
    k.BassRolling(b, h[b], 50);
    k.Pad(b, h[b], 24);
    k.Strings(b, h[b], 22);
    k.Arp(b, h[b], 26, (b / 4) % 2);
  }
  k.Accent(R(121), 64, 52);
  for (int b : {121, 125, 129, 133}) {
    const char* theme = (b - 121) / 4 % 2 ? ThemeA2 : ThemeA;
    k.Melody(b, theme, 2, 42);
    if (b >= 129) k.Melody(b, theme, 2, 28, InLead, ChLead2, -1, 12);
    k.Crash(R(b), 44);
  }
  k.LeadOff(R(137));
  k.Roll(136, 16, 2, 24, 48);
  k.RiserInto(R(137), 36);

  // Closing, position 68 row 32 to the end: back home in A minor, and quiet.
  for (int b = 137; b < Bars; ++b) {
    k.Pad(b, h[b], 28);
    if (b < Bars - 1) k.Strings(b, h[b], 20); else k.StringsOff(b);
    k.Bells(b, h[b], 28);
    if (b < Bars - 2) k.Arp(b, h[b], 16, 0);
    k.BassLong(b, h[b], 38);
  }
  k.Accent(R(137), 56, 44);
}

// The sustained chords duck under each kick and swell back within the beat, the
// pumping that gives the groove its breath.
void DuckUnderKick(Score& s) {
  static const double curve[8] = {0.3, 0.5, 0.65, 0.77, 0.86, 0.93, 1.0, 1.0};
  const int ducked[] = {ChPad, ChPad2, ChPad3, ChStrings, ChStrings2, ChStrings3};
  std::array<int, SongChannels> base{};
  int sinceKick = 8;
  for (int row = 0; row < Bars * BarRows; ++row) {
    if (s.At(row, ChKick).instrument == InKick) sinceKick = 0;
    for (int ch : ducked) {
      XmCell& c = s.At(row, ch);
      if (c.note == XmNoteOff) base[ch] = 0;
      else if (c.note) base[ch] = c.volume - 0x10;
      if (base[ch] && sinceKick < 8)
        c.volume = static_cast<std::uint8_t>(0x10 + std::lround(base[ch] * curve[sinceKick]));
    }
    ++sinceKick;
  }
}

XmPattern Cut(const Score& s, int position) {
  XmPattern p;
  p.rows = SongRows;
  auto first = s.cells.begin() + static_cast<std::ptrdiff_t>(position) * SongRows * SongChannels;
  p.cells.assign(first, first + SongRows * SongChannels);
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

  XmModule m;
  m.name = "system";
  m.channels = SongChannels;
  m.speed = SongSpeed;
  m.tempo = SongTempo;
  m.restart = 0;
  for (int pos = 0; pos < SongPositions; ++pos) {
    XmPattern p = Cut(k.s, pos);
    std::size_t index = 0;
    while (index < m.patterns.size() && !SameCells(m.patterns[index], p)) ++index;
    if (index == m.patterns.size()) m.patterns.push_back(std::move(p));
    m.orders.push_back(static_cast<std::uint8_t>(index));
  }

  m.instruments = {SynthKick(),  SynthSnare(), SynthClap(),  SynthClosedHat(),
                   SynthOpenHat(), SynthCrash(), SynthReverseCrash(static_cast<int>(
                       RiserRows * SongSpeed * 2.5 / SongTempo * SynthRate)),
                   SynthBoom(),  SynthBass(),  SynthPad(),   SynthStrings(),
                   SynthLead(),  SynthPluck(), SynthBell()};
  return m;
}
