// The player's R: vyr.dat and system.xm read again from disk while the show
// runs, so that data just rebuilt are seen without a restart.
#pragma once
#include <string>

// Checks both files whole first, on private copies of them (a file rewritten
// meanwhile cannot change what is checked and loaded): the song holds every
// byte its headers declare and loads, the archive has its end record and all
// the members it counts, and every member decodes to its full size and its
// CRC-32; sizes beyond what the show reads are refused. Only then are the old pictures,
// models and song given back and the new ones loaded (a member the new
// archive lacks plays on as at start-up: empty, and named at the end). On a
// failed check nothing changes and why says what was wrong. Main loop's
// thread only; the caller draws the frame again.
bool ReloadShowData(std::string& why);
