// The end of a run by a signal from the terminal or from outside (Ctrl+C,
// Ctrl+\, kill, a closed terminal): no temporary file is left behind, in vyr
// (F12's pictures) as in vyrtool.
#pragma once

namespace host {

// From here on each terminal signal removes the file being written and ends
// the program as the signal would. A signal ignored from the start (nohup, a
// background job) stays ignored.
void HandleTerminalSignals();
// Installs handler for each terminal signal that is not ignored.
void CatchTerminalSignals(void (*handler)(int signal));
// Ends the program as the signal does, without a core file: the run was
// stopped on purpose and has cleaned up after itself.
[[noreturn]] void EndBySignal(int signal);

}  // namespace host
