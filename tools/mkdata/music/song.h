// "system.xm": the show's music, composed here for the show's timeline. One order
// position (a 64-row pattern at speed 3, tempo 146) lasts 197.26 ticks of the 60 Hz
// clock; the scenes switch at positions 5, 13, 17, 29, 49, 60 (row 32) and 68
// (row 32), and the music changes section at each of them.
#pragma once
#include "writers/xm_writer.h"

constexpr int SongSpeed = 3;
constexpr int SongTempo = 146;
constexpr int SongRows = 64;
constexpr int SongPositions = 73;
constexpr int SongChannels = 20;

XmModule ComposeShowMusic();
