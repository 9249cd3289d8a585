// The terminal the show was started from.
#pragma once
#include <string>
#include <vector>

namespace host {

// The sound setup step: choose an output device (index into devices, or -1
// for "No sound", the last choice) and a mixing rate. Enter accepts (true);
// Escape skips the choice (false), the caller then goes on with the defaults.
// Without a terminal on standard input it takes the given choices as they are
// and returns true. The screen redraws in place. A signal that ends the
// program during the setup (SIGINT, SIGQUIT, SIGTERM, SIGHUP) restores the
// terminal first; SIGTSTP restores it while the program is stopped, and
// SIGCONT makes it raw again.
bool RunSoundSetup(const std::vector<std::string>& devices, int* device, int* rate);
// False when RunSoundSetup would take the choices as they are without asking.
bool SetupAsksTheUser();

// Reads one line from standard input (the "Press ENTER..." wait).
void WaitForEnter();

}  // namespace host
