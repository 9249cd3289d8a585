/*
 * Averages the cost of frames and writes it, with the scene's place and the song's, into the
 * overlay text. Costs are averaged even while the overlay is hidden, so the figure has settled
 * when it opens.
 */
#include "driver/player_overlay.h"

#include <cstdio>

#include "driver/sequencer.h"
#include "music/music.h"
#include "player/overlay.h"

namespace {

// The cost shown is smoothed over about sixteen frames: one frame's is too
// jumpy to read.
constexpr double CostWeight = 1.0 / 16;
double AverageCost = 0;

constexpr std::uint32_t RowsPerBar = 16;
constexpr std::uint32_t RowsPerBeat = 4;

}  // namespace

void NoteFrameCost(double milliseconds) { AverageCost += (milliseconds - AverageCost) * CostWeight; }

void UpdatePlayerOverlay(int scene, std::int32_t tick) {
  if (!player::OverlayShown()) return;
  PlayStatus song{};
  MusicGetStatus(PlayHandle, &song);
  char text[160];
  // Bars and beats count from 1: row 37 is bar 3, beat 2.
  std::snprintf(text, sizeof text,
                "SCENE %d  TICK %d\n"
                "POSITION %u  PATTERN %u  ROW %u\n"
                "BAR %u  BEAT %u\n"
                "FRAME %.2f MS",
                scene, int(tick), song.Position, song.Pattern, song.Row, song.Row / RowsPerBar + 1,
                song.Row % RowsPerBar / RowsPerBeat + 1, AverageCost);
  player::SetOverlayText(text);
}
