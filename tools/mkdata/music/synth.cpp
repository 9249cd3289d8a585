#include "music/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>
#include "pi.h"

namespace {

constexpr double TwoPi = 2.0 * Pi;

using Wave = std::vector<double>;

int Frames(double seconds) { return static_cast<int>(seconds * SynthRate); }

double MidiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// xorshift32: the noise of every instrument, seeded per instrument.
struct Noise {
  std::uint32_t state;
  explicit Noise(std::uint32_t seed) : state(seed ? seed : 1) {}
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// RBJ biquad, direct form I.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  static Biquad Make(int kind, double hz, double q) {
    double w = TwoPi * hz / SynthRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    double n0, n1, n2;
    if (kind == 0) {  // low pass
      n0 = (1 - c) / 2;
      n1 = 1 - c;
      n2 = (1 - c) / 2;
    } else if (kind == 1) {  // high pass
      n0 = (1 + c) / 2;
      n1 = -(1 + c);
      n2 = (1 + c) / 2;
    } else {  // band pass, 0 dB peak
      n0 = alpha;
      n1 = 0;
      n2 = -alpha;
    }
    double d0 = 1 + alpha;
    Biquad f;
    f.b0 = n0 / d0;
    f.b1 = n1 / d0;
    f.b2 = n2 / d0;
    f.a1 = -2 * c / d0;
    f.a2 = (1 - alpha) / d0;
    return f;
  }
  double Run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};
Biquad LowPass(double hz, double q = 0.707) { return Biquad::Make(0, hz, q); }
Biquad HighPass(double hz, double q = 0.707) { return Biquad::Make(1, hz, q); }
Biquad BandPass(double hz, double q) { return Biquad::Make(2, hz, q); }

// Magnitude of a resonant two-pole low pass at frequency f for cutoff fc.
double LowPassGain(double f, double fc, double q) {
  double r = f / fc;
  double re = 1 - r * r, im = r / q;
  return 1.0 / std::sqrt(re * re + im * im);
}

// Sum of harmonics h = 1.. of base frequency f (Hz) with amplitude amp(h, t); a
// harmonic is left out once it would pass maxHz. phases gives each harmonic's start.
Wave Additive(double f, int frames, double maxHz, const std::function<double(int, double)>& amp,
              std::uint32_t phaseSeed) {
  Wave out(frames, 0.0);
  Noise rng(phaseSeed);
  int harmonics = static_cast<int>(maxHz / f);
  for (int h = 1; h <= harmonics; ++h) {
    double phase = phaseSeed ? (rng.Next() + 1) * Pi : 0.0;
    double step = TwoPi * h * f / SynthRate;
    for (int i = 0; i < frames; ++i) {
      double a = amp(h, i / SynthRate);
      if (a != 0.0) out[i] += a * std::sin(phase + step * i);
    }
  }
  return out;
}

void Normalize(Wave& w, double peak) {
  double m = 0;
  for (double v : w) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (double& v : w) v *= peak / m;
}

// Short ramps so one-shot samples neither click in nor out.
void FadeEdges(Wave& w, int in, int out) {
  int n = static_cast<int>(w.size());
  for (int i = 0; i < in && i < n; ++i) w[i] *= static_cast<double>(i) / in;
  for (int i = 0; i < out && i < n; ++i) w[n - 1 - i] *= static_cast<double>(i) / out;
}

// Unpitched sounds play at their own rate on C-4.
constexpr double C4 = 261.6255653005986;

// toneHz: the pitch the wave holds at SynthRate; the note of that pitch plays it as
// written.
XmSample ToSample(const char* name, const Wave& w, double toneHz) {
  XmSample s;
  s.name = name;
  s.data.resize(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    double v = std::clamp(w[i], -1.0, 1.0) * 32767.0;
    s.data[i] = static_cast<std::int16_t>(std::lround(v));
  }
  XmTuneSample(s, SynthRate * C4 / toneHz);
  return s;
}

XmInstrument OneSample(const char* name, XmSample sample) {
  XmInstrument in;
  in.name = name;
  in.samples.push_back(std::move(sample));
  return in;
}

// A loop of loopFrames holding a whole number of periods near hz: the exact
// frequency it gives.
double LoopFrequency(double hz, int loopFrames, int* periods) {
  int k = std::max(1, static_cast<int>(std::lround(hz * loopFrames / SynthRate)));
  if (periods) *periods = k;
  return k * SynthRate / loopFrames;
}

// How a looped, sustained instrument speaks: its volume envelope (held at the
// sustain point until the note is released), release and auto-vibrato.
struct Sustain {
  std::vector<XmEnvelopePoint> envelope;
  int sustainPoint;
  std::uint16_t fadeout;
  std::uint8_t vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

// wave loops from loopStart to its end.
XmInstrument Looped(const char* name, const Wave& w, double toneHz, int loopStart, const Sustain& how) {
  XmSample s = ToSample(name, w, toneHz);
  s.loop = XmLoop::Forward;
  s.loopStart = static_cast<std::uint32_t>(loopStart);
  s.loopLength = static_cast<std::uint32_t>(w.size() - loopStart);
  XmInstrument in = OneSample(name, s);
  in.volumeEnvelope.points = how.envelope;
  in.volumeEnvelope.sustain = how.sustainPoint;
  in.fadeout = how.fadeout;
  in.vibratoSweep = how.vibratoSweep;
  in.vibratoDepth = how.vibratoDepth;
  in.vibratoRate = how.vibratoRate;
  return in;
}

}  // namespace

XmInstrument SynthKick() {
  int n = Frames(0.36);
  Wave w(n);
  double phase = 0;
  Noise rng(0x4b1c);
  for (int i = 0; i < n; ++i) {
    double t = i / SynthRate;
    double hz = 49.0 + 150.0 * std::exp(-t / 0.028) + 60.0 * std::exp(-t / 0.005);
    phase += TwoPi * hz / SynthRate;
    double body = std::sin(phase) * std::exp(-t / 0.20);
    double click = rng.Next() * std::exp(-t / 0.0015) * 0.35;
    w[i] = std::tanh(1.8 * (body + click)) / std::tanh(1.8);
  }
  FadeEdges(w, 8, 400);
  Normalize(w, 0.97);
  return OneSample("kick", ToSample("kick", w, C4));
}

XmInstrument SynthSnare() {
  int n = Frames(0.36);
  Wave w(n);
  Noise rng(0x5a4e);
  Biquad bp = BandPass(2600, 0.7), hp = HighPass(900);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    double t = i / SynthRate;
    phase += TwoPi * (170.0 + 60.0 * std::exp(-t / 0.02)) / SynthRate;
    double body = (std::sin(phase) + 0.4 * std::sin(phase * 1.63)) * std::exp(-t / 0.05);
    double noise = hp.Run(bp.Run(rng.Next())) * 2.6 * std::exp(-t / 0.11);
    w[i] = std::tanh(1.4 * (0.8 * body + noise));
  }
  FadeEdges(w, 8, 600);
  Normalize(w, 0.95);
  return OneSample("snare", ToSample("snare", w, C4));
}

XmInstrument SynthClap() {
  int n = Frames(0.32);
  Wave w(n);
  Noise rng(0xc1a9);
  Biquad bp = BandPass(1300, 1.2), hp = HighPass(600);
  for (int i = 0; i < n; ++i) {
    double t = i / SynthRate;
    double env = 0;
    for (int k = 0; k < 3; ++k) {
      double tk = t - k * 0.011;
      if (tk >= 0) env = std::max(env, std::exp(-tk / 0.006));
    }
    if (t >= 0.022) env = std::max(env, 0.8 * std::exp(-(t - 0.022) / 0.09));
    w[i] = hp.Run(bp.Run(rng.Next())) * env;
  }
  FadeEdges(w, 4, 600);
  Normalize(w, 0.95);
  return OneSample("clap", ToSample("clap", w, C4));
}

namespace {

// Metallic partials (square waves at inharmonic ratios) plus noise, high-passed:
// the body of hats and cymbals.
Wave Metal(int n, double decay, double highHz, std::uint32_t seed, double noiseMix) {
  static const double ratios[6] = {1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
  Wave w(n);
  Noise rng(seed);
  Biquad hp1 = HighPass(highHz), hp2 = HighPass(highHz);
  for (int i = 0; i < n; ++i) {
    double t = i / SynthRate;
    double m = 0;
    for (double r : ratios) m += std::sin(TwoPi * 330.0 * r * t) > 0 ? 1.0 : -1.0;
    double x = (1 - noiseMix) * m / 6 + noiseMix * rng.Next();
    w[i] = hp2.Run(hp1.Run(x)) * std::exp(-t / decay);
  }
  return w;
}

}  // namespace

XmInstrument SynthClosedHat() {
  Wave w = Metal(Frames(0.10), 0.022, 7000, 0x4a7c, 0.6);
  FadeEdges(w, 4, 200);
  Normalize(w, 0.9);
  return OneSample("closed hat", ToSample("closed hat", w, C4));
}

XmInstrument SynthOpenHat() {
  Wave w = Metal(Frames(0.50), 0.16, 6500, 0x09e7, 0.6);
  FadeEdges(w, 4, 2000);
  Normalize(w, 0.9);
  return OneSample("open hat", ToSample("open hat", w, C4));
}

namespace {

Wave CrashWave(int n, std::uint32_t seed = 0xc4a5) {
  Wave w = Metal(n, 0.75, 3500, seed, 0.75);
  Biquad lp = LowPass(14000);
  for (double& v : w) v = lp.Run(v);
  for (int i = 0; i < n; ++i) w[i] *= 1.0 - std::exp(-(i / SynthRate) / 0.002);
  FadeEdges(w, 4, Frames(0.3));
  Normalize(w, 0.9);
  return w;
}

}  // namespace

XmInstrument SynthCrash() { return OneSample("crash", ToSample("crash", CrashWave(Frames(2.4)), C4)); }

// The same cymbal with other noise: struck with the first on the other side, the
// two sound as one wide crash.
XmInstrument SynthCrashWide() {
  return OneSample("crash wide", ToSample("crash wide", CrashWave(Frames(2.4), 0x3e1d), C4));
}

XmInstrument SynthReverseCrash(int frames) {
  Wave w = CrashWave(frames + Frames(0.05));
  w.resize(frames);
  std::reverse(w.begin(), w.end());
  FadeEdges(w, Frames(0.05), 64);
  Normalize(w, 0.9);
  return OneSample("reverse crash", ToSample("reverse crash", w, C4));
}

XmInstrument SynthBoom() {
  int n = Frames(2.2);
  Wave w(n);
  Noise rng(0xb00e);
  Biquad lp = LowPass(400, 0.9);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    double t = i / SynthRate;
    phase += TwoPi * (34.0 + 70.0 * std::exp(-t / 0.09)) / SynthRate;
    double sub = std::sin(phase) * std::exp(-t / 0.9);
    double rumble = lp.Run(rng.Next()) * 1.5 * std::exp(-t / 0.35);
    w[i] = std::tanh(1.5 * (sub + rumble));
  }
  FadeEdges(w, 16, Frames(0.4));
  Normalize(w, 0.97);
  return OneSample("boom", ToSample("boom", w, C4));
}

XmInstrument SynthBass() {
  // A saw through a resonant low pass whose cutoff closes in 120 ms, then steady:
  // the loop starts once the filter stands still.
  const int loop = 4096;
  double f = LoopFrequency(MidiHz(36), loop, nullptr);  // C-2 region
  const double settle = 0.12;
  int attack = (static_cast<int>(settle * SynthRate) / loop + 1) * loop;
  int n = attack + loop;
  auto amp = [f, settle](int h, double t) {
    double k = std::max(0.0, 1.0 - t / settle);
    double fc = 420.0 + 2600.0 * k * k;
    double a = LowPassGain(h * f, fc, 2.2) / h;
    if (h == 1) a += 0.6;  // weight under the filter
    return a;
  };
  Wave w = Additive(f, n, 6000, amp, 0);
  for (double& v : w) v = std::tanh(1.2 * v);
  Normalize(w, 0.9);
  return Looped("bass", w, f, attack, {{{0, 64}, {6, 52}, {30, 40}}, 2, 0x0c00});
}

namespace {

// Detuned saw ensemble for the pads: every voice has a whole number of periods in
// the loop, so the loop is the whole sample.
Wave Ensemble(double hz, int loop, const int* offsets, int voices, double cutoff, double maxHz, std::uint32_t seed) {
  int k0;
  LoopFrequency(hz, loop, &k0);
  Wave w(loop, 0.0);
  for (int v = 0; v < voices; ++v) {
    double f = (k0 + offsets[v]) * SynthRate / loop;
    Wave part = Additive(
        f, loop, maxHz, [f, cutoff](int h, double) { return LowPassGain(h * f, cutoff, 0.8) / h; }, seed + 977u * v);
    for (int i = 0; i < loop; ++i) w[i] += part[i];
  }
  Normalize(w, 0.9);
  return w;
}

}  // namespace

XmInstrument SynthPad() {
  const int loop = 88200;
  static const int offsets[5] = {-4, -2, 0, 2, 4};
  double f = LoopFrequency(MidiHz(60), loop, nullptr);
  Wave w = Ensemble(MidiHz(60), loop, offsets, 5, 2200, 8000, 0x9ad);
  return Looped("pad", w, f, 0, {{{0, 0}, {40, 64}, {80, 56}}, 2, 0x0200});
}

XmInstrument SynthStrings() {
  const int loop = 88200;
  static const int offsets[4] = {-3, -1, 1, 3};
  double f = LoopFrequency(MidiHz(60), loop, nullptr);
  Wave w = Ensemble(MidiHz(60), loop, offsets, 4, 3200, 9000, 0x5715);
  return Looped("strings", w, f, 0, {{{0, 0}, {25, 64}, {60, 58}}, 2, 0x0300, 80, 3, 10});
}

XmInstrument SynthLead() {
  // Saw and square a few cents apart, brightened a little.
  const int loop = 44100;
  int k;
  double f = LoopFrequency(MidiHz(60), loop, &k);
  double f2 = (k + 1) * SynthRate / loop;
  Wave a = Additive(
      f, loop, 9000, [f](int h, double) { return LowPassGain(h * f, 3500, 1.2) / h; }, 0x1ead);
  Wave b = Additive(
      f2, loop, 9000, [f2](int h, double) { return (h % 2) ? LowPassGain(h * f2, 3500, 1.2) / h : 0.0; }, 0x1eae);
  Wave w(loop);
  for (int i = 0; i < loop; ++i) w[i] = std::tanh(0.8 * a[i] + 0.6 * b[i]);
  Normalize(w, 0.9);
  return Looped("lead", w, f, 0, {{{0, 0}, {2, 64}, {12, 50}}, 2, 0x0800, 60, 5, 14});
}

XmInstrument SynthPluck() {
  double f = MidiHz(60);
  int n = Frames(0.7);
  auto amp = [f](int h, double t) {
    double fc = 900.0 + 6000.0 * std::exp(-t / 0.09);
    return LowPassGain(h * f, fc, 1.5) / h * std::exp(-t / 0.22);
  };
  Wave w = Additive(f, n, 10000, amp, 0);
  FadeEdges(w, 16, 800);
  Normalize(w, 0.9);
  return OneSample("pluck", ToSample("pluck", w, f));
}

XmInstrument SynthBell() {
  // Two-operator FM at an inharmonic ratio: the strike is bright, the tail pure.
  double f = MidiHz(60);
  int n = Frames(2.0);
  Wave w(n);
  for (int i = 0; i < n; ++i) {
    double t = i / SynthRate;
    double index = 3.5 * std::exp(-t / 0.25) + 0.4;
    double mod = std::sin(TwoPi * 3.5 * f * t);
    w[i] = std::sin(TwoPi * f * t + index * mod) * std::exp(-t / 0.7) +
           0.3 * std::sin(TwoPi * 2 * f * t) * std::exp(-t / 0.3);
  }
  FadeEdges(w, 16, Frames(0.3));
  Normalize(w, 0.9);
  return OneSample("bell", ToSample("bell", w, f));
}
