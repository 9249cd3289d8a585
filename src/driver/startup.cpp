/*
 * Registers the exit actions with atexit once per process, then runs the start-up steps; a
 * repeated call repeats the steps but not that registration.
 */
#include "driver/startup.h"

#include <cstdlib>

#include "archive/archive_file.h"
#include "archive/memory_stream.h"
#include "display/display.h"
#include "engine3d/light.h"
#include "gfx/colour_tables.h"
#include "platform/cpu.h"
#include "platform/exit_actions.h"

void RunStartupSteps() {
  static bool registered = false;
  if (!registered) std::atexit(RunExitActions);
  registered = true;
  StartMmx();
  InitDisplayGlobals();
  InitLightGlobals();
  AddExitAction(CloseAllArchives);
  AllocateStreamBuffer();
  InitColourTables();
}
