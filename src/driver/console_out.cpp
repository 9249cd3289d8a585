/*
 * Writes the driver's lines to one stream and flushes it before the program terminates.
 */
#include "driver/console_out.h"

#include "host/machine.h"

std::FILE* ConsoleOut = stdout;

void WriteLine(const char* text) {
  std::fputs(text, ConsoleOut);
  std::fputc('\n', ConsoleOut);
}

void EndProgram(int exitCode) {
  std::fflush(ConsoleOut);
  DosTerminate(exitCode);
}
