// The show's instruments, synthesised from nothing: drums from shaped sines and
// filtered noise, tones by additive synthesis so that every loop holds a whole
// number of periods and joins without a click. The noise source is a fixed-seed
// generator, so the same bytes come out on every run.
#pragma once
#include "writers/xm_writer.h"

constexpr double SynthRate = 44100.0;

XmInstrument SynthKick();
XmInstrument SynthSnare();
XmInstrument SynthClap();
XmInstrument SynthClosedHat();
XmInstrument SynthOpenHat();
XmInstrument SynthCrash();
XmInstrument SynthCrashWide();
XmInstrument SynthReverseCrash(int frames);  // a swell that ends with its last frame
XmInstrument SynthBoom();
XmInstrument SynthBass();
XmInstrument SynthPad();
XmInstrument SynthStrings();
XmInstrument SynthLead();
XmInstrument SynthPluck();
XmInstrument SynthBell();
