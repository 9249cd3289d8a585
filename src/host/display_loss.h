// The window thread's connection to the display breaking.
#pragma once

namespace host {

// Called on the window thread once SDL's video has started: from then on a
// lost connection to the X display calls report (on the thread that found the
// loss) and the Xlib call returns, instead of ending the program there.
void WatchForDisplayLoss(void (*report)());

}  // namespace host
