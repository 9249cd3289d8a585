/*
 * Stores the command line as strings and answers two kinds of question about it. OptionPresent
 * looks for one of the show's words, while ReadLongOptions walks the same list for words starting
 * with two dashes, checks them against LongNames and fills a LongOptions. Both read what
 * SetCommandLine stored last, so that call must come first. Mistakes are not printed here: the
 * first one found is left in the error field for the caller.
 */
#include "driver/options.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The arguments without the program name, shared by OptionPresent and ReadLongOptions.
std::vector<std::string> Arguments;

// Only the letters a to z change; every other byte stays as it is.
std::string Upper(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The show's switches, which a Linux user writes with two dashes too.
bool ShowSwitch(const std::string& upperWord) {
  // Expects a word already passed through Upper; a lower-case one would not match.
  return upperWord == "MBLUR" || upperWord == "VSYNC" || upperWord == "ALLOW16BIT";
}

}  // namespace

// Replaces the earlier list and copies each word, so the caller's array may go away afterwards.
// main relies on both when it calls again with one word appended.
void SetCommandLine(int argc, const char* const* argv) {
  Arguments.clear();
  for (int i = 1; i < argc; ++i) Arguments.push_back(argv[i]);
}

bool OptionPresent(const char* word) {
  const std::string w = Upper(word);
  for (const std::string& argument : Arguments) {
    const std::string a = Upper(argument.c_str());
    if (a == w || a == "/" + w || a == "-" + w) return true;
    // Unlike the spellings above, this one is compared as typed: "--vsync" matches the word
    // "vsync", "--VSYNC" does not.
    if (ShowSwitch(w) && argument == "--" + std::string(word)) return true;
  }
  return false;
}

namespace {

enum class Value { None, Number, Text };

struct Known {
  const char* name;
  Value value;
  int low, high;  // for a number
};

// ReadLongOptions accepts exactly these names, and Nearest picks its suggestion from them. A new
// entry also needs a line in Set, or code that asks OptionPresent for it, to have an effect.
const Known LongNames[] = {
    {"--help", Value::None, 0, 0},       {"--version", Value::None, 0, 0},
    {"--fullscreen", Value::None, 0, 0}, {"--nearest", Value::None, 0, 0},
    {"--band", Value::None, 0, 0},       {"--integer", Value::None, 0, 0},
    {"--unpaced", Value::None, 0, 0},    {"--mblur", Value::None, 0, 0},
    {"--vsync", Value::None, 0, 0},      {"--allow16bit", Value::None, 0, 0},
    {"--scale", Value::Number, 1, 8},    {"--scene", Value::Number, 1, 8},
    {"--display", Value::Number, 0, 8},  {"--defaults", Value::None, 0, 0},
    {"--no-setup", Value::None, 0, 0},   {"--sound", Value::Text, 0, 0},
    {"--loop", Value::None, 0, 0},       {"--pause-on-focus-loss", Value::None, 0, 0},
    {"--volume", Value::Number, 0, 100},
};

// The closing nullptr ends the list for callers that walk it; the empty strings are blank lines,
// not ends.
const char* const Help[] = {
    "",
    " Options in the Linux spelling (a value as the next word or after =):",
    " --help          this list",
    " --version       the version",
    " --mblur, --vsync, --allow16bit",
    "                 the words above",
    " --fullscreen    start fullscreen",
    " --scale N       a window N times the picture, 1 to 8 (default: the largest up to 2 that fits the screen)",
    " --nearest       enlarge by repeating pixels instead of smoothing them",
    " --integer       whole-number enlargement only (in fullscreen, the rest black)",
    " --band          a 16:9 window of the 640 x 360 band alone",
    " --display N     open the window on screen N (0 is the first)",
    " --scene K       start at scene K, 1 to 8",
    " --unpaced       draw frames as fast as possible instead of at the display's pace",
    " --volume N      the sound's volume, 0 to 100 percent (+, - and M change it while playing)",
    " --sound DEVICE[,RATE]",
    "                 this sound output (a name the setup step lists, or none) without asking",
    " --no-setup      the default sound output without asking",
    " --defaults      ignore the settings file (~/.config/vyr/vyr.conf)",
    " --loop          play the show again from its start after the closing, until Escape",
    " --pause-on-focus-loss",
    "                 pause while the window is not the focused one",
    "",
    " Keys: Escape ends the show, Alt+Enter toggles fullscreen, F12 saves the",
    " picture shown as vyr-NNNN.png in the current folder (its line names the",
    " scene and tick). Space pauses and resumes; '.' steps one frame while paused;",
    " Left/Right seek one bar (with Shift one pattern); Page Up/Page Down and",
    " Ctrl+1 to Ctrl+8 jump to a scene's start; L loops the scene playing.",
    nullptr,
};

// Edit distance, for the nearest known name to a misspelt one.
std::size_t Distance(const std::string& a, const std::string& b) {
  // One row of the table is enough: before step i, row[j] is the cost of turning the first i - 1
  // letters of a into the first j of b. Row 0 is pure insertion, hence j.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      // Takes the cheapest of dropping a letter, adding one, or replacing one (free when they are
      // equal). row[j] is still the previous row's value here and row[j - 1] already this row's.
      // "--scal" against "--scale" gives 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // The value just overwritten is the upper-left neighbour of the next column, so it has to be
      // saved before the assignment above.
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The first entry is the starting guess and only a strictly smaller distance replaces it, so a tie
// goes to the name listed earlier. "--scae" is 1 from "--scale" and 2 from "--scene", so the
// former is suggested.
std::string Nearest(const std::string& name) {
  const Known* best = &LongNames[0];
  for (const Known& k : LongNames)
    if (Distance(name, k.name) < Distance(name, best->name)) best = &k;
  return best->name;
}

// A whole number from low to high (at most three digits), or -1.
int NumberIn(const std::string& s, int low, int high) {
  // Digits only, so no sign gets through, and at most three of them, so stoi cannot overflow.
  // "008" counts as 8, while "0008" is refused for its length. As no entry has a negative low, -1
  // is free to mean failure.
  if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int n = std::stoi(s);
  return n >= low && n <= high ? n : -1;
}

// Names without a line here, such as "--vsync", change nothing; OptionPresent finds those in the
// stored arguments. "--sound" goes through SetSound instead.
void Set(LongOptions& o, const std::string& name, int number) {
  if (name == "--help") o.help = true;
  if (name == "--version") o.version = true;
  if (name == "--fullscreen") o.fullscreen = true;
  if (name == "--nearest") o.nearest = true;
  if (name == "--band") o.band = true;
  if (name == "--integer") o.integer = true;
  if (name == "--unpaced") o.unpaced = true;
  if (name == "--scale") o.scale = number;
  if (name == "--scene") o.scene = number;
  if (name == "--display") o.display = number;
  if (name == "--volume") o.volume = number;
  if (name == "--defaults") o.defaults = true;
  if (name == "--no-setup") o.noSetup = true;
  if (name == "--loop") o.loop = true;
  if (name == "--pause-on-focus-loss") o.pauseOnFocusLoss = true;
}

// DEVICE[,RATE]: the rate, when there is one, is the part after the last comma.
bool SetSound(LongOptions& o, const std::string& given) {
  // Searching from the end lets a device name contain commas itself: "a,b,44100" is device "a,b"
  // at rate 44100.
  const auto comma = given.rfind(',');
  // Without a comma the position is npos, and substr then takes the whole text.
  o.sound = given.substr(0, comma);
  if (comma == std::string::npos) return !o.sound.empty();
  const std::string rate = given.substr(comma + 1);
  // Five digits reach at most 99999, which stoi can hold; the real limits are tested after the
  // conversion.
  if (rate.empty() || rate.size() > 5 || rate.find_first_not_of("0123456789") != std::string::npos) return false;
  o.rate = std::stoi(rate);
  return !o.sound.empty() && o.rate >= 8000 && o.rate <= 96000;
}

}  // namespace

LongOptions ReadLongOptions() {
  LongOptions options;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    const std::string& a = Arguments[i];
    if (a.rfind("--", 0) != 0) continue;  // the show's words, matched as the show matches them
    // Cuts "--scale=2" to "--scale"; a word without "=" stays whole.
    const std::string name = a.substr(0, a.find('='));
    const Known* known =
        std::find_if(std::begin(LongNames), std::end(LongNames), [&](const Known& k) { return name == k.name; });
    if (known == std::end(LongNames)) {
      // Only the first error is kept, here and below, but the loop goes on, so later valid options
      // are still read.
      if (options.error.empty()) options.error = "unknown option " + name + " (did you mean " + Nearest(name) + "?)";
      continue;
    }
    int number = 0;
    std::string given;
    if (known->value != Value::None) {
      // A name shorter than the word means there was an "=". "--scale=" therefore yields an empty
      // value, which NumberIn refuses. Otherwise the next word is used, and advancing i keeps it
      // from being read as an option of its own.
      if (name.size() < a.size())
        given = a.substr(name.size() + 1);
      else if (i + 1 < Arguments.size())
        given = Arguments[++i];
    }
    if (known->value == Value::Text) {
      if (!SetSound(options, given) && options.error.empty())
        options.error =
            name + " needs a device name, and a rate from 8000 to 96000 after a comma, not \"" + given + "\"";
      continue;
    }
    if (known->value == Value::Number) {
      number = NumberIn(given, known->low, known->high);
      // Tests for below zero, not for zero, because 0 is a valid value for "--display" and
      // "--volume".
      if (number < 0) {
        if (options.error.empty())
          options.error = name + " needs a number from " + std::to_string(known->low) + " to " +
                          std::to_string(known->high) + ", not \"" + given + "\"";
        continue;
      }
    } else if (name.size() < a.size()) {
      if (options.error.empty()) options.error = name + " takes no value";
      continue;
    }
    Set(options, name, number);
  }
  return options;
}

const char* const* LongOptionHelp() { return Help; }
