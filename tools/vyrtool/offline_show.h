// The show on the offline host, for the tools that render or time it: every
// frame advances the clock by one tick and the music by 1/60 s, so a run is
// exactly repeatable.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Options shared by frame, capture and bench: --data DIR and the show's own words.
struct ShowOptions {
  std::string dataDir;             // where vyr.dat and system.xm are
  std::vector<std::string> words;  // passed to the show as its command line
};

// Takes "--data DIR" and any word that is not an option of the command out of
// args; returns false with a message for an option it does not know.
bool TakeShowOptions(std::vector<std::string>& args, ShowOptions& options, std::string& error);

// Starts the show in the data directory; its console text goes to standard error.
bool StartOfflineShow(const ShowOptions& options, std::string& error);
// One pass of the main loop and one tick; true once the show has ended.
bool RunOfflineFrame();
// Scene 1 to 8 from its first tick on.
void JumpToScene(int scene);
// The 640 x 480 page the card shows now.
const std::uint16_t* ShownPage();
