/*
 * Prints the music library's pending error and decides whether the run goes on.
 */
#include "driver/music_errors.h"

#include <cstdio>

#include "driver/console_out.h"
#include "host/console.h"
#include "music/music.h"

namespace {
void WriteErrorLine(int number) {
  std::fprintf(ConsoleOut, "*** MIDAS error #%d:   %s\n", number, MusicErrorText(number));
}
}  // namespace

void ReportMusicError() {
  // Read before MusicClose, so the number printed and the branch taken agree.
  int number = MusicLastError();
  WriteErrorLine(number);
  if (number != 0) {
    MusicClose();
    EndProgram(ExitMusicFailed);
  }
  WriteLine("Press ENTER...");
  // The prompt must be visible before the wait blocks, even when output is buffered.
  std::fflush(ConsoleOut);
  host::WaitForEnter();
}

void CheckMusicStartup() {
  int number = MusicLastError();
  if (number == 0) return;
  WriteErrorLine(number);
  MusicClose();
}
