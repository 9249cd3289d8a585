/*
 * Keeps a copy of the command line and reads it in two ways. OptionPresent looks for the show's
 * own words in their looser spellings, while ReadLongOptions takes the words that begin with two
 * dashes, finds each in Table and stores its value through the member pointer in that row. The
 * same table supplies the help lines and the spelling hints, so a new flag or number option needs
 * just a row and a member of LongOptions. SetCommandLine has to run before either reading, and
 * both stop at "--".
 */
#include "driver/options.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/text_escape.h"
#include "player/player_keys.h"

namespace {

// Holds copies without the program name, so the caller's array need not outlive SetCommandLine.
std::vector<std::string> Arguments;

// Only the letters a to z change; every other byte stays as it is.
std::string Upper(const std::string& s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The show's switches, which a Linux user writes with two dashes too.
constexpr const char* ShowSwitches[] = {"mblur", "vsync", "allow16bit"};
// Every word the show takes: its switches and its help.
constexpr const char* ShowWords[] = {"mblur", "vsync", "allow16bit", "?", "h", "help"};

bool IsSwitchWord(const std::string& upperWord) {
  return std::any_of(std::begin(ShowSwitches), std::end(ShowSwitches),
                     [&](const char* w) { return Upper(w) == upperWord; });
}

// The arguments before "--".
std::vector<std::string> Options() {
  // With no "--" present, find gives the end of the list and every argument is returned.
  const auto end = std::find(Arguments.begin(), Arguments.end(), "--");
  return {Arguments.begin(), end};
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  // The line can be set again, as main does to add "allow16bit", so the earlier words must go
  // first.
  Arguments.clear();
  for (int i = 1; i < argc; ++i) Arguments.push_back(argv[i]);
}

bool MatchesShowWord(const std::string& argument, const char* word) {
  const std::string w = Upper(word);
  const std::string a = Upper(argument);
  // For "mblur" this accepts "MBLUR", "/mblur" and "-MBlur".
  if (a == w || a == "/" + w || a == "-" + w) return true;
  // The two-dash form is for the switches alone and keeps its case: "--mblur" matches, "--MBLUR"
  // does not, and "--help" is left to Table.
  return IsSwitchWord(w) && argument == "--" + std::string(word);
}

bool IsShowSwitch(const std::string& argument) {
  return std::any_of(std::begin(ShowSwitches), std::end(ShowSwitches),
                     [&](const char* w) { return MatchesShowWord(argument, w); });
}

bool OptionPresent(const char* word) {
  for (const std::string& argument : Options())
    if (MatchesShowWord(argument, word)) return true;
  return false;
}

namespace {

using V = OptionValue;
using O = LongOptions;

// clang-format off
const LongOption Table[] = {
    {"--help", V::None, 0, 0, "", "the show's option list, then these options and the keys", &O::help, nullptr},
    {"--version", V::None, 0, 0, "", "the version", &O::version, nullptr},
    {"--mblur", V::None, 0, 0, "", "the show's mblur: motion blur", nullptr, nullptr},
    {"--vsync", V::None, 0, 0, "", "the show's vsync: two pages and a wait for the retrace", nullptr, nullptr},
    {"--allow16bit", V::None, 0, 0, "", "the show's allow16bit: 16-bit sound", nullptr, nullptr},
    {"--fullscreen", V::None, 0, 0, "", "start fullscreen (this run; Alt+Enter's choice is remembered)", &O::fullscreen, nullptr},
    {"--windowed", V::None, 0, 0, "", "start in a window, whatever Alt+Enter last chose", &O::windowed, nullptr},
    {"--scale", V::Number, 1, 8, "N", "a window N times the picture, 1 to 8 (default: the largest up to 2 that fits)", nullptr, &O::scale},
    {"--nearest", V::None, 0, 0, "", "enlarge by repeating pixels instead of smoothing them", &O::nearest, nullptr},
    {"--integer", V::None, 0, 0, "", "whole-number enlargement only (in fullscreen, the rest black)", &O::integer, nullptr},
    {"--scanlines", V::None, 0, 0, "", "every other line of the enlarged picture darker, at whole-number scales", &O::scanlines, nullptr},
    {"--band", V::None, 0, 0, "", "a 16:9 window of the 640 x 360 band alone", &O::band, nullptr},
    {"--display", V::Number, 0, 8, "N", "open the window on screen N (0 is the first)", nullptr, &O::display},
    {"--scene", V::Number, 1, 8, "K", "start at scene K, 1 to 8", nullptr, &O::scene},
    {"--unpaced", V::None, 0, 0, "", "draw frames as fast as possible instead of at the display's pace", &O::unpaced, nullptr},
    {"--volume", V::Number, 0, 100, "N", "the sound's volume this run, 0 to 100 percent", nullptr, &O::volume},
    {"--sound", V::Text, 0, 0, "DEVICE[,RATE]", "this sound output (a name the setup lists, \"No sound\" or none) without asking", nullptr, nullptr},
    {"--no-setup", V::None, 0, 0, "", "the default sound output without asking", &O::noSetup, nullptr},
    {"--defaults", V::None, 0, 0, "", "neither read nor write the settings file (~/.config/vyr/vyr.conf)", &O::defaults, nullptr},
    {"--reset-settings", V::None, 0, 0, "", "forget what the settings file remembers, and end", &O::resetSettings, nullptr},
    {"--loop", V::None, 0, 0, "", "play the show again from its start after the closing, until Escape", &O::loop, nullptr},
    {"--pause-on-focus-loss", V::None, 0, 0, "", "pause while the window is not the focused one", &O::pauseOnFocusLoss, nullptr},
};
// clang-format on

// Edit distance, for the nearest known name to a misspelt one.
std::size_t Distance(const std::string& a, const std::string& b) {
  // One row of the usual distance table is enough: after pass i, row[j] is the cost of turning the
  // first i characters of a into the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  // From an empty a, reaching j characters takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, because the next column needs the previous pass's value as
      // its diagonal.
      std::size_t above = row[j];
      // The cheapest of dropping a character of a, inserting one of b, or replacing one, which is
      // free when they are equal. "--scal" against "--scale" ends at 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string Nearest(const std::string& name) {
  // A tie keeps the earlier row, and some name is returned however far off the word is.
  const LongOption* best = &Table[0];
  for (const LongOption& k : Table)
    if (Distance(name, k.name) < Distance(name, best->name)) best = &k;
  return best->name;
}

// A whole number from low to high (at most three digits), or -1.
int NumberIn(const std::string& s, int low, int high) {
  // The digit and length tests keep stoi from throwing. A failure can be -1 because no row of
  // Table has a low below 0. Leading zeros count towards the length, so "007" is 7 but "0100" is
  // refused.
  if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int n = std::stoi(s);
  return n >= low && n <= high ? n : -1;
}

// DEVICE[,RATE]: the rate, when there is one, is the part after the last comma.
bool SetSound(LongOptions& o, const std::string& given) {
  // Searching from the right lets a device name hold commas if a rate follows: "USB, left,44100"
  // gives "USB, left" and 44100. With no comma at all, substr takes the whole text as the name.
  const auto comma = given.rfind(',');
  o.sound = given.substr(0, comma);
  if (comma == std::string::npos) return !o.sound.empty();
  const std::string rate = given.substr(comma + 1);
  if (rate.empty() || rate.size() > 5 || rate.find_first_not_of("0123456789") != std::string::npos) return false;
  // The members are written before the range is checked, so after a false result they may hold
  // refused values; the caller records an error then.
  o.rate = std::stoi(rate);
  return !o.sound.empty() && o.rate >= 8000 && o.rate <= 96000;
}

// "-scale" or "fullscreen": a long option in another spelling, which the
// show ignores as it ignores every word not its own; the hint, or "".
std::string LookAlike(const std::string& word) {
  // Words the show does take, such as "-vsync", get no hint.
  for (const char* own : ShowWords)
    if (MatchesShowWord(word, own)) return "";
  // Reduces the word to a bare lower-case name: "/Scale=2" loses its value, then its slash, and
  // becomes "scale". That is compared with the table's names past their two dashes, which every
  // row must therefore have.
  std::string bare = word.substr(0, word.find('='));
  if (!bare.empty() && (bare[0] == '-' || bare[0] == '/')) bare.erase(0, 1);
  for (char& c : bare)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const LongOption& k : Table)
    if (bare == k.name + 2)
      return host::EscapeControls(word) + " is not an option here, and is ignored (did you mean " + k.name + "?)";
  return "";
}

}  // namespace

// Table lives as long as the program, so the span stays valid.
std::span<const LongOption> LongOptionTable() { return Table; }

LongOptions ReadLongOptions() {
  LongOptions options;
  const std::vector<std::string> arguments = Options();
  auto fail = [&](const std::string& error) {
    // Keeps the first error only; reading goes on, but later errors are dropped.
    if (options.error.empty()) options.error = error;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a.rfind("--", 0) != 0) {  // the show's words, matched as the show matches them
      if (std::string hint = LookAlike(a); !hint.empty()) options.hints.push_back(hint);
      continue;
    }
    // "--scale=2" gives "--scale"; without an equals sign the whole word is the name.
    const std::string name = a.substr(0, a.find('='));
    const std::string shown = host::EscapeControls(name);
    const LongOption* known =
        std::find_if(std::begin(Table), std::end(Table), [&](const LongOption& k) { return name == k.name; });
    if (known == std::end(Table)) {
      fail("unknown option " + shown + " (did you mean " + Nearest(name) + "?)");
      continue;
    }
    // A name shorter than its word means there was an equals sign, so even "--loop=" is refused.
    // Rows with a null flag, such as "--mblur", are accepted here without effect, since
    // OptionPresent finds them by itself.
    if (known->value == V::None) {
      if (name.size() < a.size())
        fail(shown + " takes no value");
      else if (known->flag)
        options.*(known->flag) = true;
      continue;
    }
    std::string given;
    const bool inline_value = name.size() < a.size();
    // A value after the equals sign wins, even an empty one. Otherwise the next word is consumed
    // whatever it looks like: "--scale --loop" fails with "--loop" as the bad number.
    if (inline_value)
      given = a.substr(name.size() + 1);
    else if (i + 1 < arguments.size())
      given = arguments[++i];
    else {
      fail(shown + " needs a value (" + known->argument + ")");
      continue;
    }
    const std::string givenShown = host::EscapeControls(given, false, 64);
    // Every text row goes to SetSound, so a second option of this kind would need a case of its
    // own.
    if (known->value == V::Text) {
      if (!SetSound(options, given))
        fail(shown + " needs a device name, and a rate from 8000 to 96000 after a comma, not \"" + givenShown + "\"");
      continue;
    }
    // An option given twice keeps its later number.
    const int number = NumberIn(given, known->low, known->high);
    if (number < 0)
      fail(shown + " needs a number from " + std::to_string(known->low) + " to " + std::to_string(known->high) +
           ", not \"" + givenShown + "\"");
    else
      options.*(known->number) = number;
  }
  return options;
}

std::vector<std::string> LongOptionHelp() {
  std::vector<std::string> lines = {"", " Options in the Linux spelling (a value as the next word or after =):"};
  for (const LongOption& o : Table) {
    std::string head = std::string(" ") + o.name + (*o.argument ? std::string(" ") + o.argument : "");
    // Effects start at column 24: " --scale N" is 10 characters long and gets 14 spaces.
    if (head.size() < 24)
      lines.push_back(head + std::string(24 - head.size(), ' ') + o.effect);
    else {
      lines.push_back(head);
      lines.push_back(std::string(24, ' ') + o.effect);
    }
  }
  lines.push_back("");
  lines.push_back(" Keys in the window:");
  for (const player::KeyBinding& k : player::KeyTable()) {
    const std::string head = std::string(" ") + k.name;
    // A key name too long for the column still gets one space before its effect.
    lines.push_back(head + std::string(head.size() < 24 ? 24 - head.size() : 1, ' ') + k.effect);
  }
  return lines;
}
