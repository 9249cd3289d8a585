// "system.xm": the show's music, written to the show's picture. At tempo 150 a
// tracker tick lasts exactly one tick of the 60 Hz clock (2.5 / 150 s), so the
// song's timing is counted in whole ticks: a row is 3 ticks and a beat 8 rows, and
// where a scene's flashes fall between beats of 24 ticks, single rows of the beats
// before them play at speed 4 or 2 until the flash lands on a downbeat (and the
// short beats of white before two switches play their rows at speed 2). The scenes
// switch at positions 5, 13, 17, 29, 49, 60 (row 32) and 68 (row 32); the patterns
// have the lengths that put those rows where each scene's course has been seen whole.
#pragma once
#include "writers/xm_writer.h"

constexpr int SongSpeed = 3;
constexpr int SongTempo = 150;
constexpr int SongPositions = 72;
constexpr int SongChannels = 28;
// The closing scene fades the channels below this one; the outro plays above it.
constexpr int SongFadedChannels = 24;

XmModule ComposeShowMusic();
