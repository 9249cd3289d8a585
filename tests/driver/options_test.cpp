// The show's command line: its words in every spelling and the long options with their values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"

namespace {

struct OptionCase {
  std::vector<const char*> args;
  const char* word;
  bool present;
};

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
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.help, c.help) << what;
    EXPECT_EQ(o.version, c.version) << what;
    EXPECT_EQ(o.fullscreen, c.fullscreen) << what;
    EXPECT_EQ(o.nearest, c.nearest) << what;
    EXPECT_EQ(o.band, c.band) << what;
    EXPECT_EQ(o.scale, c.scale) << what;
    EXPECT_EQ(o.scene, c.scene) << what;
    EXPECT_EQ(o.error, "") << what;
  }
}

TEST(LongOptions, VolumeTakesAPercentage) {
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
      {{"--scene"}, "--scene needs a number from 1 to 8, not \"\""},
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

}  // namespace
