// The command line: the only configuration the show has.
#pragma once
#include <span>
#include <string>
#include <vector>

void SetCommandLine(int argc, const char* const* argv);
// True when an argument, upper-cased, is the word, "/" + word or "-" + word;
// the show's three switches also in the Linux spelling ("--vsync"). Words
// after "--" are no options.
bool OptionPresent(const char* word);
// The one rule behind OptionPresent, for one argument; vyrtool takes the
// show's words with it too.
bool MatchesShowWord(const std::string& argument, const char* word);
// The show's switches that change what is drawn or heard: mblur, vsync, allow16bit.
bool IsShowSwitch(const std::string& argument);

// The long options a Linux user expects, beside the show's words; the
// matching above never takes a word that starts with "--" for one of those
// but the show's switches.
struct LongOptions {
  bool help = false;               // --help: the show's option list, then the window's options and keys
  bool version = false;            // --version
  bool fullscreen = false;         // --fullscreen
  bool windowed = false;           // --windowed: in a window, whatever the settings file says
  bool nearest = false;            // --nearest: the picture scaled by repeating pixels
  bool band = false;               // --band: a 16:9 window of the band alone
  bool integer = false;            // --integer: whole-number scaling (fullscreen), the rest black
  bool scanlines = false;          // --scanlines: every other line of the enlarged picture darker
  bool unpaced = false;            // --unpaced: frames drawn as fast as they can be, not held to the display
  int scale = 0;                   // --scale N (1 to 8): the window N times the picture; 0: as the screen allows
  int scene = 1;                   // --scene K (1 to 8): the scene the show starts at
  int display = 0;                 // --display N (0 to 8): the screen the window opens on
  int volume = -1;                 // --volume N (0 to 100): the listener's volume in percent; -1: not given
  bool defaults = false;           // --defaults: the settings file is neither read nor written
  bool resetSettings = false;      // --reset-settings: forget what the settings file remembers, and end
  bool noSetup = false;            // --no-setup: the default sound output, without asking
  std::string sound;               // --sound DEVICE[,RATE]: this sound output, without asking ("none": no sound)
  int rate = 0;                    // the RATE of --sound, 8000 to 96000; 0: not given
  bool loop = false;               // --loop: the show again from its start after the closing, until Escape
  bool pauseOnFocusLoss = false;   // --pause-on-focus-loss
  std::string error;               // set when an option is unknown, or a value missing or out of range
  std::vector<std::string> hints;  // a long option written with one dash or none: said, then ignored
};
// Reads them from the command line SetCommandLine stored. Values follow as
// the next word or after "=" (--scale 2, --scale=2); "--" ends the options.
LongOptions ReadLongOptions();

// One long option: the table the parser reads and --help prints.
enum class OptionValue { None, Number, Text };
struct LongOption {
  const char* name;  // "--scale"
  OptionValue value;
  int low, high;             // for a number
  const char* argument;      // "N" as --help writes it, or ""
  const char* effect;        // the line --help gives it
  bool LongOptions::*flag;   // what a plain option sets; nullptr for a value or a show word
  int LongOptions::*number;  // what a number sets
};
std::span<const LongOption> LongOptionTable();

// The lines --help adds after the show's own option list: every long option
// and every key, from the tables the parser and the key handler use.
std::vector<std::string> LongOptionHelp();
