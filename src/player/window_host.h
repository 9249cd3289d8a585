// Inside the player: the window on the card's output. vyr's main() (or a
// test) starts it before the show; it plugs into the card as its monitor
// (host/video_card.h) and opens SDL's video only when the card is first
// asked whether a display exists.
#pragma once

namespace player {

// Starts the window's thread (again after StopWindowHost; never after the
// connection to the display was lost) and empties the player's key queue.
// Registers StopWindowHost to run at exit, before the host stops.
void StartWindowHost();
// Ends the thread and closes the window; a thread held for good by a lost
// display is left where it stands.
void StopWindowHost();

}  // namespace player
