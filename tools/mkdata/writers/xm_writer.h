// FastTracker 2 extended module (XM, version 1.04) writer: header, order list,
// packed patterns, instruments with their samples, envelopes and loops.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Note numbers as XM stores them: 1 is C-0, 49 is C-4, 96 is B-7, 97 is key off.
constexpr std::uint8_t XmNoteOff = 97;

struct XmCell {
  std::uint8_t note = 0;        // 0 none, 1..96, or XmNoteOff
  std::uint8_t instrument = 0;  // 0 none, else 1-based
  std::uint8_t volume = 0;      // volume column byte (0x10..0x50 sets 0..64), 0 none
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
};

struct XmPattern {
  int rows = 64;              // 1..256
  std::vector<XmCell> cells;  // rows x channel count, row-major; missing cells are empty
};

enum class XmLoop : std::uint8_t { None = 0, Forward = 1, PingPong = 2 };

struct XmSample {
  std::string name;
  std::vector<std::int16_t> data;  // written as 16-bit unless eightBit
  bool eightBit = false;           // store the top byte of each value only
  XmLoop loop = XmLoop::None;
  std::uint32_t loopStart = 0;   // in sample frames
  std::uint32_t loopLength = 0;  // in sample frames
  std::uint8_t volume = 64;      // 0..64
  std::int8_t finetune = 0;      // 1/128 semitone
  std::uint8_t panning = 128;
  std::int8_t relativeNote = 0;  // semitones; 0 plays C-4 at 8363 Hz
};

struct XmEnvelopePoint {
  std::uint16_t tick = 0;
  std::uint16_t value = 0;  // 0..64
};

struct XmEnvelope {
  std::vector<XmEnvelopePoint> points;  // at most 12; the first tick is 0
  int sustain = -1;                     // point index, -1 none
  int loopStart = -1, loopEnd = -1;     // point indices, -1 none
};

struct XmInstrument {
  std::string name;
  std::vector<XmSample> samples;  // at most 16
  std::uint8_t keymap[96] = {};   // sample index for each note 1..96
  XmEnvelope volumeEnvelope;      // used when it has points
  XmEnvelope panningEnvelope;     // used when it has points
  std::uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  std::uint16_t fadeout = 0;
};

struct XmModule {
  std::string name;
  std::string tracker = "vyr mkdata";
  int channels = 8;                  // 1..32 (even counts are the safest)
  std::vector<std::uint8_t> orders;  // pattern numbers, 1..256 entries
  int restart = 0;                   // order position the song loops back to
  bool linearFrequencies = true;
  int speed = 6;    // ticks per row
  int tempo = 125;  // BPM
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;  // at most 128
};

// Relative note and finetune that make a sample recorded at sampleRate play at that
// rate on C-4 (pitch is carried by the sample's content).
void XmTuneSample(XmSample& sample, double sampleRate);

// Packs the module into XM bytes. Returns false (with the reason) when the module
// breaks a limit of the format.
bool BuildXm(const XmModule& module, std::vector<std::uint8_t>& out, std::string& error);

bool WriteXmFile(const std::string& path, const XmModule& module);
