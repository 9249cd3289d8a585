// The page's picture: the card's memory is read by the page itself after each
// pass (web/page_main.cpp), so there is no window thread to start or stop and
// no display connection to lose.
#include "host/video_card.h"

namespace host {

bool WindowHostAvailable() { return false; }
void WindowHostModeSet(bool) {}
void StopWindowHost() {}
bool DisplayWasLost() { return false; }

}  // namespace host
