// Inside the player: the page's keys, as the browser names them
// (KeyboardEvent.code), taken as the window takes its own: the player's keys
// are queued for the main loop, Tab shows the overlay, and Escape ends the
// queue and goes to the show's keyboard handler as the keyboard would send it.
#pragma once
#include "player/player_keys.h"

namespace player {

// The player's key for a browser key code; the page's digits 1 to 8 choose
// the scenes (in the window, with Ctrl).
PlayerKey PlayerKeyForBrowserCode(const char* code, bool shift, bool ctrl, bool alt);

// A key going down (pressed) or up; true when the page should take it from
// the browser (it was the show's or the player's).
bool BrowserKey(const char* code, bool pressed, bool repeat, bool shift, bool ctrl, bool alt);

// After each pass: a key let go before any pass saw it held goes up now, so
// that a quick press still reaches the show (as the window holds keys for a
// frame).
void BrowserKeysAfterPass();

}  // namespace player
