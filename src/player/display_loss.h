// The window thread's connection to the display breaking.
#pragma once

namespace player {

// Called on the window thread before SDL's video starts, so that a connection
// lost while the window opens is caught as well as one lost mid-show, and again
// once it has started, in case SDL set its own handler. From then on a lost
// connection to the X display calls report, on the thread that found the
// loss, and that thread never comes back: it is held where it stands, so no
// Xlib call is made on the broken connection again and nothing calls exit().
void WatchForDisplayLoss(void (*report)());

}  // namespace player
