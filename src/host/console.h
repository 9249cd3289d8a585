// The terminal the show was started from.
#pragma once
#include <string>
#include <vector>

namespace host {

// The sound setup step: choose an output device (index into devices, or -1
// for "No sound", the last choice) and a mixing rate. Enter accepts (true),
// Escape cancels (false). Without a terminal on standard input it takes the
// given choices as they are and returns true.
bool RunSoundSetup(const std::vector<std::string>& devices, int* device, int* rate);

// Reads one line from standard input (the "Press ENTER..." wait).
void WaitForEnter();

}  // namespace host
