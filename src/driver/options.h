// The command line: the only configuration the show has.
#pragma once
#include <string>

void SetCommandLine(int argc, const char* const* argv);
// True when an argument, upper-cased, is the word, "/" + word or "-" + word.
bool OptionPresent(const char* word);

// The long options a Linux user expects, beside the show's words; the
// matching above never takes a word that starts with "--" for one of those.
struct LongOptions {
  bool help = false;        // --help: the option list, as "help" prints it
  bool version = false;     // --version
  bool fullscreen = false;  // --fullscreen
  bool nearest = false;     // --nearest: the picture scaled by repeating pixels
  bool band = false;        // --band: a 16:9 window of the band alone
  int scale = 0;            // --scale N (1 to 8): the window N times the picture; 0: as the screen allows
  int scene = 1;            // --scene K (1 to 8): the scene the show starts at
  std::string error;        // set when a value is missing or out of range
};
// Reads them from the command line SetCommandLine stored. Values follow as
// the next word or after "=" (--scale 2, --scale=2).
LongOptions ReadLongOptions();
