// Work that modules register to run when the program terminates, newest first.
#pragma once

using ExitAction = void (*)();

void AddExitAction(ExitAction action);
// Runs every registered action once, most recently registered first, and
// forgets them. Called at termination; safe to call more than once.
void RunExitActions();
