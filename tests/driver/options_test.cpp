// The show's command line: its words in every spelling and the long options with their values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/options.h"
#include "support/run_command.h"

namespace {

// The arguments leave out the program name, which the test puts in front; word is the name asked
// for, without dash or slash.
struct OptionCase {
  std::vector<const char*> args;
  const char* word;
  bool present;
};

// The whole argument must match after at most one slash or one or two dashes, so \"mblurx\",
// \"mblur=1\" and \"//mblur\" all fail. Case is ignored for the bare, slash and single-dash forms
// but counts after two dashes.
TEST(OptionPresent, MatchesTheWordItsSlashAndDashFormsIgnoringCase) {
  const OptionCase cases[] = {
      {{}, "mblur", false},
      {{"mblur"}, "mblur", true},
      {{"MBLUR"}, "mblur", true},
      {{"-VSync"}, "vsync", true},
      {{"/HELP"}, "help", true},
      {{"-h"}, "h", true},
      {{"Help"}, "help", true},
      {{"?"}, "?", true},
      {{"foo", "bar", "help"}, "help", true},
      // The show's switches in the Linux spelling too, in lower case only.
      {{"--mblur"}, "mblur", true},
      {{"--allow16bit"}, "allow16bit", true},
      {{"--VSYNC"}, "vsync", false},
      // The long options are never one of the show's words.
      {{"--help"}, "help", false},
      {{"--version"}, "v", false},
      {{"mblur=1"}, "mblur", false},
      {{"mblurx"}, "mblur", false},
      {{"//mblur"}, "mblur", false},
      {{"blur"}, "mblur", false},
      // Only a to z change case: accented bytes and digits stay as they are.
      {{"ALLOW16BIT"}, "allow16bit", true},
      {{"\xe4"}, "\xc4", false},
  };
  for (const OptionCase& c : cases) {
    std::vector<const char*> argv = {"vyr"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(OptionPresent(c.word), c.present) << (c.args.empty() ? "(none)" : c.args[0]) << " for " << c.word;
  }
}

// The options are read before argv goes out of scope, so the result does not depend on whether
// SetCommandLine keeps the pointers. Each call replaces the command line of the one before.
LongOptions ReadFrom(const std::vector<const char*>& args) {
  std::vector<const char*> argv = {"vyr"};
  argv.insert(argv.end(), args.begin(), args.end());
  SetCommandLine(static_cast<int>(argv.size()), argv.data());
  return ReadLongOptions();
}

TEST(LongOptions, EachSpellingSetsItsChoice) {
  struct Case {
    std::vector<const char*> args;
    bool help, version, fullscreen, nearest, band;
    // Without the option scale is 0, which no valid --scale can give as its range starts at 1, and
    // scene is 1, the first.
    int scale, scene;
  };
  const Case cases[] = {
      {{}, false, false, false, false, false, 0, 1},
      {{"--help"}, true, false, false, false, false, 0, 1},
      {{"--version"}, false, true, false, false, false, 0, 1},
      {{"--fullscreen"}, false, false, true, false, false, 0, 1},
      {{"--nearest"}, false, false, false, true, false, 0, 1},
      {{"--band"}, false, false, false, false, true, 0, 1},
      {{"--scale", "3"}, false, false, false, false, false, 3, 1},
      {{"--scale=8"}, false, false, false, false, false, 8, 1},
      {{"--scene", "5"}, false, false, false, false, false, 0, 5},
      {{"mblur", "--scene=1", "vsync", "--band"}, false, false, false, false, true, 0, 1},
      // One dash is the show's spelling of its own words; the rest is the show's to ignore.
      {{"-help", "-version", "-scene", "4", "scale2"}, false, false, false, false, false, 0, 1},
      {{"--vsync", "--mblur", "--allow16bit", "--integer", "--unpaced", "--display", "0"},
       false,
       false,
       false,
       false,
       false,
       0,
       1},
  };
  for (const Case& c : cases) {
    const LongOptions o = ReadFrom(c.args);
    // The first case has no arguments, so args[0] may not be read without this check.
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.help, c.help) << what;
    EXPECT_EQ(o.version, c.version) << what;
    EXPECT_EQ(o.fullscreen, c.fullscreen) << what;
    EXPECT_EQ(o.nearest, c.nearest) << what;
    EXPECT_EQ(o.band, c.band) << what;
    EXPECT_EQ(o.scale, c.scale) << what;
    EXPECT_EQ(o.scene, c.scene) << what;
    // An empty error means the line was accepted, which also covers the last case: its options
    // change none of the fields above but must not be refused as unknown.
    EXPECT_EQ(o.error, "") << what;
  }
}

TEST(LongOptions, VolumeTakesAPercentage) {
  // 0 is a volume the user may ask for, so a missing option has to read as -1 instead.
  EXPECT_EQ(ReadFrom({}).volume, -1);
  for (const char* given : {"0", "7", "75", "100"}) {
    const LongOptions o = ReadFrom({"--volume", given});
    EXPECT_EQ(o.error, "") << given;
    EXPECT_EQ(o.volume, std::stoi(given)) << given;
  }
  EXPECT_EQ(ReadFrom({"--volume=55"}).volume, 55);
}

TEST(LongOptions, AValueOutOfRangeOrMissingIsAnError) {
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--scale", "9"}, "--scale needs a number from 1 to 8, not \"9\""},
      {{"--scale=0"}, "--scale needs a number from 1 to 8, not \"0\""},
      {{"--scene", "two"}, "--scene needs a number from 1 to 8, not \"two\""},
      {{"--scene=12"}, "--scene needs a number from 1 to 8, not \"12\""},
      {{"--scene"}, "--scene needs a value (K)"},
      {{"--sound"}, "--sound needs a value (DEVICE[,RATE])"},
      // A control byte is shown, never sent to the terminal.
      {{"--scale", "\x1b[2J"}, "--scale needs a number from 1 to 8, not \"\\u001b[2J\""},
      {{"--\x07"
        "bell"},
       "unknown option --\\u0007bell (did you mean --help?)"},
      {{"--display", "9"}, "--display needs a number from 0 to 8, not \"9\""},
      {{"--volume", "101"}, "--volume needs a number from 0 to 100, not \"101\""},
      {{"--volume=-1"}, "--volume needs a number from 0 to 100, not \"-1\""},
      {{"--band=1"}, "--band takes no value"},
      // GNU spells them in lower case with two dashes: anything else is refused,
      // naming the nearest known option. The first mistake is the one told.
      {{"--HELP"}, "unknown option --HELP (did you mean --help?)"},
      {{"--fulscreen"}, "unknown option --fulscreen (did you mean --fullscreen?)"},
      {{"--scale2"}, "unknown option --scale2 (did you mean --scale?)"},
      {{"--vsnyc", "--bogus"}, "unknown option --vsnyc (did you mean --vsync?)"},
      {{"--nearset=2"}, "unknown option --nearset (did you mean --nearest?)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFrom(c.args).error, c.error) << c.args[0];
}

// "--" ends the options: what follows is neither a long option nor a show word.
TEST(LongOptions, DoubleDashEndsTheOptions) {
  const LongOptions o = ReadFrom({"--scale", "3", "--", "--bogus", "mblur", "--fullscreen"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.scale, 3);
  EXPECT_FALSE(o.fullscreen);
  EXPECT_FALSE(OptionPresent("mblur"));
}

// A long option written as the show writes its words, with one dash, a slash
// or none, is the show's to ignore, with a line naming the long option.
TEST(LongOptions, ALookAlikeOfALongOptionGetsAHintAndIsIgnored) {
  const struct {
    const char* word;
    const char* hint;  // "" for none
  } cases[] = {
      {"-scale", "-scale is not an option here, and is ignored (did you mean --scale?)"},
      {"fullscreen", "fullscreen is not an option here, and is ignored (did you mean --fullscreen?)"},
      {"/Band", "/Band is not an option here, and is ignored (did you mean --band?)"},
      {"-volume=5", "-volume=5 is not an option here, and is ignored (did you mean --volume?)"},
      {"mblur", ""},  // the show's own words
      {"-help", ""},
      {"scaled", ""},  // nothing like an option
      {"3", ""},
  };
  for (const auto& c : cases) {
    const LongOptions o = ReadFrom({c.word});
    EXPECT_EQ(o.error, "") << c.word;
    if (*c.hint) {
      ASSERT_EQ(o.hints.size(), 1u) << c.word;
      EXPECT_EQ(o.hints[0], c.hint);
    } else {
      EXPECT_TRUE(o.hints.empty()) << c.word << ": " << o.hints[0];
    }
  }
}

// The table --help prints is the table the parser reads: each of its options
// is taken with a value from its range (and sets what it names), and each
// appears in the help with its argument.
TEST(LongOptions, EveryOptionOfTheTableIsParsedAndListed) {
  const std::vector<std::string> help = LongOptionHelp();
  for (const LongOption& option : LongOptionTable()) {
    std::vector<std::string> words = {option.name};
    if (option.value == OptionValue::Number) words.push_back(std::to_string(option.high));
    if (option.value == OptionValue::Text) words.push_back("none,48000");
    std::vector<const char*> args;
    for (const std::string& w : words) args.push_back(w.c_str());
    const LongOptions o = ReadFrom(args);
    EXPECT_EQ(o.error, "") << option.name;
    if (option.flag) {
      EXPECT_TRUE(o.*(option.flag)) << option.name;
    }
    if (option.number) {
      EXPECT_EQ(o.*(option.number), option.high) << option.name;
    }
    const std::string head =
        " " + std::string(option.name) + (*option.argument ? " " + std::string(option.argument) : "");
    const bool listed = std::any_of(help.begin(), help.end(), [&](const std::string& line) {
      return line.rfind(head, 0) == 0 && (line.size() == head.size() || line[head.size()] == ' ');
    });
    EXPECT_TRUE(listed) << option.name;
  }
}

// The README's table of options and the manual page name every option of
// the table the parser reads (the manual with its dashes escaped).
TEST(LongOptions, TheReadmeAndTheManualNameEveryOption) {
  const std::string readme = FileBytes(VYR_SOURCE_DIR "/README.md");
  const std::string manual = FileBytes(VYR_SOURCE_DIR "/packaging/vyr.6");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  for (const LongOption& option : LongOptionTable()) {
    std::string escaped;
    for (const char* c = option.name; *c; ++c) escaped += *c == '-' ? std::string("\\-") : std::string(1, *c);
    EXPECT_NE(readme.find("`" + std::string(option.name)), std::string::npos) << option.name << " in README.md";
    EXPECT_NE(manual.find(escaped), std::string::npos) << option.name << " in vyr.6";
  }
}

}  // namespace
