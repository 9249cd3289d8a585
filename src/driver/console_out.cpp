/*
 * Sends lines of text to one chosen stream and flushes it before the program ends.
 */
#include "driver/console_out.h"

#include "host/host.h"
#include "host/machine.h"

std::FILE* ConsoleOut = stdout;

void WriteLine(const char* text) {
  std::fputs(text, ConsoleOut);
  std::fputc('\n', ConsoleOut);
  NoteConsoleLineOpen(false);
}

void EndProgram(int exitCode) {
  std::fflush(ConsoleOut);
  DosTerminate(exitCode);
}
